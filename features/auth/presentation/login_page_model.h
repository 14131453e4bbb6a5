/*
 * Holds the login page's state for QML: the input fields, the choice between signing in and
 * creating an account, the busy flag and the texts that follow from that choice. QML writes the
 * inputs straight into their members, and the moc-generated setters emit inputsChanged when a
 * value differs. Submitting and resetting each have a coroutine that receives the gateway and its
 * texts as arguments. The subtitle and button texts are computed on read, so a change of mode must
 * emit modeChanged for them to refresh.
 */
#pragma once

#include "page_model_base.h"

#include <QCoro/QCoroTask>

namespace auth {

class AuthGateway;

// Sign-in, account creation and password reset of the login page. Success changes the
// authentication state; the root view then replaces the page.
class LoginPageModel : public PageModelBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool createMode READ createMode NOTIFY modeChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool passwordHidden READ passwordHidden NOTIFY passwordHiddenChanged)
    Q_PROPERTY(QString fullName MEMBER m_fullName NOTIFY inputsChanged)
    Q_PROPERTY(QString username MEMBER m_username NOTIFY inputsChanged)
    Q_PROPERTY(QString phone MEMBER m_phone NOTIFY inputsChanged)
    Q_PROPERTY(QString jobTitle MEMBER m_jobTitle NOTIFY inputsChanged)
    Q_PROPERTY(QString email MEMBER m_email NOTIFY inputsChanged)
    Q_PROPERTY(QString password MEMBER m_password NOTIFY inputsChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY modeChanged)
    Q_PROPERTY(QString mainButtonText READ mainButtonText NOTIFY modeChanged)
    Q_PROPERTY(QString modeButtonText READ modeButtonText NOTIFY modeChanged)
    // Why the server signed this device out, when it did (French); empty otherwise.
    Q_PROPERTY(QString sessionNotice READ sessionNotice NOTIFY sessionNoticeChanged)

public:
    using PageModelBase::PageModelBase;

    bool createMode() const { return m_createMode; }
    bool busy() const { return m_busy; }
    bool passwordHidden() const { return m_passwordHidden; }
    QString subtitle() const;
    QString mainButtonText() const;
    QString modeButtonText() const;
    QString sessionNotice() const { return m_sessionNotice; }

    Q_INVOKABLE void toggleMode();
    Q_INVOKABLE void togglePasswordHidden();
    Q_INVOKABLE void submit();
    Q_INVOKABLE void resetPassword();

signals:
    void modeChanged();
    void busyChanged();
    void passwordHiddenChanged();
    void inputsChanged();
    void sessionNoticeChanged();

protected:
    void scopeAttached() override;

private:
    // One submission's texts, held apart from the bound members, which QML can still change while
    // a request is running.
    struct Inputs {
        QString mail;
        QString normalizedMail;
        QString password;
        QString fullName;
        QString username;
        QString phone;
        QString jobTitle;
    };

    // The message of the first check that fails, or an empty text.
    QString validate(const Inputs &inputs) const;
    void setBusy(bool busy);
    std::shared_ptr<AuthGateway> repository() const;
    // Everything is taken by value because a coroutine keeps its parameters in its frame: a
    // reference could dangle after the first suspension, while the shared_ptr keeps the gateway
    // alive for the whole run. A later change of m_createMode does not alter the value passed
    // here.
    QCoro::Task<void> runSubmit(std::shared_ptr<AuthGateway> repository, Inputs inputs, bool createMode);
    QCoro::Task<void> runReset(std::shared_ptr<AuthGateway> repository, QString mail);

    bool m_createMode = false;
    bool m_busy = false;
    bool m_passwordHidden = true;
    QString m_fullName;
    QString m_username;
    QString m_phone;
    QString m_jobTitle;
    QString m_email;
    QString m_password;
    QString m_sessionNotice;
};

} // namespace auth
