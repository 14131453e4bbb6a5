#pragma once

#include "platform/plugins/authentication_plugin.h"

#include <QString>

namespace plugins {

// Accounts kept in the embedded database file; the signed-in session is kept in
// this installation's data folder.
class EmbeddedAuthenticationPlugin : public AuthenticationPlugin {
public:
    EmbeddedAuthenticationPlugin(QString databasePath, QString dataDir);

    // Made on first call; throws a CloudError when the database cannot be opened.
    std::shared_ptr<auth::AuthService> authService() override;

private:
    QString m_databasePath;
    QString m_dataDir;
    std::shared_ptr<auth::AuthService> m_service;
};

} // namespace plugins
