#pragma once

#include "platform/plugins/authentication_plugin.h"
#include "platform/plugins/core_plugin.h"
#include "platform/plugins/database_plugin.h"
#include "platform/plugins/share_plugin.h"
#include "platform/plugins/url_launcher_plugin.h"

#include <QStringList>

#include <memory>

namespace plugins {

// The native plug-ins the host hands to the application library. Each kind is
// registered once; a getter gives null for a kind not registered.
class PluginRegistry {
public:
    void registerDatabase(std::unique_ptr<DatabasePlugin> plugin);
    void registerAuthentication(std::unique_ptr<AuthenticationPlugin> plugin);
    void registerCore(std::unique_ptr<CorePlugin> plugin);
    void registerShare(std::unique_ptr<SharePlugin> plugin);
    void registerUrlLauncher(std::unique_ptr<UrlLauncherPlugin> plugin);

    DatabasePlugin *database() const { return m_database.get(); }
    AuthenticationPlugin *authentication() const { return m_authentication.get(); }
    CorePlugin *core() const { return m_core.get(); }
    SharePlugin *share() const { return m_share.get(); }
    UrlLauncherPlugin *urlLauncher() const { return m_urlLauncher.get(); }

    // Kinds in the order they were registered.
    const QStringList &registrationOrder() const { return m_order; }

private:
    template <typename T>
    void place(std::unique_ptr<T> &slot, std::unique_ptr<T> plugin, const char *kind);

    std::unique_ptr<DatabasePlugin> m_database;
    std::unique_ptr<AuthenticationPlugin> m_authentication;
    std::unique_ptr<CorePlugin> m_core;
    std::unique_ptr<SharePlugin> m_share;
    std::unique_ptr<UrlLauncherPlugin> m_urlLauncher;
    QStringList m_order;
};

} // namespace plugins
