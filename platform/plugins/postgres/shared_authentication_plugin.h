#pragma once

#include "platform/plugins/authentication_plugin.h"

#include <QByteArray>
#include <QString>

namespace plugins {

// Accounts kept on the shared PostgreSQL server; the signed-in session is kept
// in this installation's data folder.
class SharedAuthenticationPlugin : public AuthenticationPlugin {
public:
    SharedAuthenticationPlugin(QByteArray connectionString, QString dataDir);

    std::shared_ptr<auth::AuthService> authService() override;

private:
    QByteArray m_connectionString;
    QString m_dataDir;
    std::shared_ptr<auth::AuthService> m_service;
};

} // namespace plugins
