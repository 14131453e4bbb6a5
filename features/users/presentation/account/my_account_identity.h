#pragma once

#include "features/auth/domain/app_user_profile.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace users {

// Who is signed in, as the account page's identity tiles show it: address, role, sign-in method.
class MyAccountIdentity : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the account page")
    Q_PROPERTY(QString emailText READ emailText NOTIFY changed)
    Q_PROPERTY(QString roleText READ roleText NOTIFY changed)
    Q_PROPERTY(QString providerText READ providerText NOTIFY changed)

public:
    // profile: the page's shown profile, which outlives this part.
    MyAccountIdentity(const std::optional<auth::AppUserProfile> &profile, QObject *parent);

    // The label of a stored sign-in provider; the comparison is exact.
    static QString providerLabel(const QString &stored);

    QString emailText() const;
    QString roleText() const;
    QString providerText() const;

signals:
    void changed();

private:
    const std::optional<auth::AppUserProfile> &m_profile;
};

} // namespace users
