#pragma once

#include "platform/plugins/authentication_plugin.h"

#include <QString>

namespace plugins {

class RemoteBackend;

// Accounts kept by the document server; the signed-in session is kept in this
// installation's data folder.
class RemoteAuthenticationPlugin : public AuthenticationPlugin {
public:
    RemoteAuthenticationPlugin(std::shared_ptr<RemoteBackend> backend, QString dataDir);

    std::shared_ptr<auth::AuthService> authService() override;

private:
    std::shared_ptr<RemoteBackend> m_backend;
    QString m_dataDir;
    std::shared_ptr<auth::AuthService> m_service;
};

} // namespace plugins
