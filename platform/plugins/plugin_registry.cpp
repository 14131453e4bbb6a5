/*
 * Fills one slot per plug-in kind, with every register method going through place(), which takes
 * ownership and notes the kind's name in registration order. The default file opening, which a
 * launcher may override, is here too.
 */
#include "platform/plugins/plugin_registry.h"

#include <stdexcept>

namespace plugins {

// Out-of-line destructors give each interface one vtable and typeinfo, in the platform library.
DatabasePlugin::~DatabasePlugin() = default;
AuthenticationPlugin::~AuthenticationPlugin() = default;
SharePlugin::~SharePlugin() = default;
UrlLauncherPlugin::~UrlLauncherPlugin() = default;

QCoro::Task<bool> UrlLauncherPlugin::openFile(QString path)
{
    co_return launchUrl(QUrl::fromLocalFile(path));
}

template <typename T>
void PluginRegistry::place(std::unique_ptr<T> &slot, std::unique_ptr<T> plugin, const char *kind)
{
    // Both checks come before any change, so a refused plug-in leaves the slot and the order list
    // as they were.
    if (!plugin)
        throw std::invalid_argument(std::string("null plug-in: ") + kind);
    if (slot)
        throw std::logic_error(std::string("plug-in registered twice: ") + kind);
    slot = std::move(plugin);
    m_order.append(QString::fromLatin1(kind));
}

void PluginRegistry::registerDatabase(std::unique_ptr<DatabasePlugin> plugin)
{
    place(m_database, std::move(plugin), "database");
}

void PluginRegistry::registerAuthentication(std::unique_ptr<AuthenticationPlugin> plugin)
{
    place(m_authentication, std::move(plugin), "authentication");
}

void PluginRegistry::registerCore(std::unique_ptr<CorePlugin> plugin)
{
    place(m_core, std::move(plugin), "core");
}

void PluginRegistry::registerShare(std::unique_ptr<SharePlugin> plugin)
{
    place(m_share, std::move(plugin), "share");
}

void PluginRegistry::registerUrlLauncher(std::unique_ptr<UrlLauncherPlugin> plugin)
{
    place(m_urlLauncher, std::move(plugin), "url_launcher");
}

} // namespace plugins
