/*
 * Builds the account service on first request, over the link that the backend shares with the
 * document store, and returns the same instance from then on.
 */
#include "platform/plugins/remote/remote_authentication_plugin.h"

#include "platform/auth/remote/remote_auth_service.h"
#include "platform/kvstore/file_key_value_store.h"
#include "platform/plugins/remote/remote_backend.h"

namespace plugins {

RemoteAuthenticationPlugin::RemoteAuthenticationPlugin(std::shared_ptr<RemoteBackend> backend, QString dataDir)
    : m_backend(std::move(backend)), m_dataDir(std::move(dataDir))
{
}

std::shared_ptr<auth::AuthService> RemoteAuthenticationPlugin::authService()
{
    if (!m_service) {
        auto localStore = std::make_shared<kvstore::FileKeyValueStore>(m_dataDir);
        // The deleter holds the local store, which the service gets by reference, so the store
        // outlives the service's destructor.
        m_service = std::shared_ptr<auth::AuthService>(new auth::RemoteAuthService(m_backend->link(), *localStore),
                                                       [localStore](auth::AuthService *service) { delete service; });
    }
    return m_service;
}

} // namespace plugins
