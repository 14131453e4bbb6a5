#include "platform/plugins/embedded/embedded_authentication_plugin.h"

#include "platform/auth/sqlite_auth_service.h"
#include "platform/kvstore/file_key_value_store.h"

namespace plugins {

EmbeddedAuthenticationPlugin::EmbeddedAuthenticationPlugin(QString databasePath, QString dataDir)
    : m_databasePath(std::move(databasePath)), m_dataDir(std::move(dataDir))
{
}

std::shared_ptr<auth::AuthService> EmbeddedAuthenticationPlugin::authService()
{
    if (!m_service) {
        // The kept session belongs to this installation, so it lives in the local data folder.
        auto localStore = std::make_shared<kvstore::FileKeyValueStore>(m_dataDir);
        m_service = std::shared_ptr<auth::AuthService>(new auth::SqliteAuthService(m_databasePath, *localStore),
                                                       [localStore](auth::AuthService *service) { delete service; });
    }
    return m_service;
}

} // namespace plugins
