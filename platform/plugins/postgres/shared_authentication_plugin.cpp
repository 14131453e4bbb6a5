/*
 * Builds the PostgreSQL account service on the first authService call and hands out that same
 * shared instance afterwards.
 */
#include "platform/plugins/postgres/shared_authentication_plugin.h"

#include "platform/auth/postgres/postgres_auth_service.h"
#include "platform/kvstore/file_key_value_store.h"

namespace plugins {

SharedAuthenticationPlugin::SharedAuthenticationPlugin(QByteArray connectionString, QString dataDir)
    : m_connectionString(std::move(connectionString)), m_dataDir(std::move(dataDir))
{
}

std::shared_ptr<auth::AuthService> SharedAuthenticationPlugin::authService()
{
    if (!m_service) {
        auto localStore = std::make_shared<kvstore::FileKeyValueStore>(m_dataDir);
        // The service gets the local store by reference, so the deleter's capture keeps the store
        // alive until the service's destructor has run.
        m_service = std::shared_ptr<auth::AuthService>(
            new auth::PostgresAuthService(m_connectionString, QStringLiteral("orvanel_auth"), *localStore),
            [localStore](auth::AuthService *service) { delete service; });
    }
    return m_service;
}

} // namespace plugins
