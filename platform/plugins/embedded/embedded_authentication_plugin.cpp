#include "platform/plugins/embedded/embedded_authentication_plugin.h"

namespace plugins {

EmbeddedAuthenticationPlugin::EmbeddedAuthenticationPlugin(QString databasePath, QString dataDir)
    : m_databasePath(std::move(databasePath)), m_dataDir(std::move(dataDir))
{
}

std::shared_ptr<auth::AuthService> EmbeddedAuthenticationPlugin::authService()
{
    // WIRING: build auth::SqliteAuthService over m_databasePath and a key-value store in m_dataDir once platform/auth lands.
    return m_service;
}

} // namespace plugins
