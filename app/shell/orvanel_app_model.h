#pragma once

#include "app/shell/server_reach_notice.h"
#include "core/session/app_session.h"
#include "core/widgets/view_model/scoped_view_model.h"
#include "features/auth/application/authorization_service.h"
#include "platform/state/async_value.h"
#include "platform/state/provider_watcher.h"

#include <QtQml/qqmlregistration.h>

#include <memory>

namespace shell {

// Turns the session into the one screen the root view shows.
class OrvanelAppModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Screen screen READ screen NOTIFY screenChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY screenChanged)
    Q_PROPERTY(bool offersSignOut READ offersSignOut NOTIFY screenChanged)
    Q_PROPERTY(QString restaurantId READ restaurantId NOTIFY sessionChanged)
    Q_PROPERTY(QString userId READ userId NOTIFY sessionChanged)
    Q_PROPERTY(shell::ServerReachNotice *serverReach READ serverReach CONSTANT)

public:
    enum Screen { Loading, SessionError, Login, Onboarding, Unauthorized, UpdateRequired, Application };
    Q_ENUM(Screen)

    explicit OrvanelAppModel(QObject *parent = nullptr);
    ~OrvanelAppModel() override;

    Screen screen() const { return m_screen; }
    // "Erreur de connexion au serveur : " and the error's text, on the error screen.
    QString errorText() const { return m_errorText; }
    // The error spells a permission refusal: the error screen offers to sign out.
    bool offersSignOut() const { return m_offersSignOut; }
    // The session's values as they stand (not trimmed), for the gates of the routed application.
    QString restaurantId() const { return m_session.activeRestaurantId; }
    QString userId() const { return m_session.uid; }
    ServerReachNotice *serverReach() { return &m_serverReach; }

    Q_INVOKABLE void signOut();

    // Whether a failure's English detail spells a permission refusal, whatever its case.
    static bool isPermissionError(const QString &errorText);

signals:
    void screenChanged();
    void sessionChanged();

protected:
    void scopeAttached() override;

private:
    void recompute();
    Screen decide(const state::AsyncValue<core::AppSession> &session);
    void setVersionWatched(bool watched);

    Screen m_screen = Loading;
    QString m_errorText;
    bool m_offersSignOut = false;
    core::AppSession m_session;
    std::unique_ptr<state::ProviderWatcher> m_sessionWatcher;
    std::unique_ptr<state::ProviderWatcher> m_authorizationWatcher;
    std::unique_ptr<state::ProviderWatcher> m_versionWatcher;
    std::unique_ptr<state::ProviderWatcher> m_autoUpdateWatcher;
    ServerReachNotice m_serverReach{this};
};

// Signs the current account out; a failure goes to the process's error hook, not to the screen.
void signOutOfScope(state::ProviderContainer &container);

} // namespace shell
