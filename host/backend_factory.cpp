/*
 * Turns the configured database address into a matching pair of database and authentication
 * plugins. An empty address, a sqlite: address or a plain path gives the embedded pair, and a
 * PostgreSQL address gives the shared pair. Any other scheme throws HostConfigError before a
 * plugin is built.
 */
#include "host/backend_factory.h"

#include "platform/plugins/embedded/embedded_authentication_plugin.h"
#include "platform/plugins/embedded/embedded_database_plugin.h"
#include "platform/plugins/postgres/shared_authentication_plugin.h"
#include "platform/plugins/postgres/shared_database_plugin.h"

#include <QDir>
#include <QFileInfo>

namespace host {
namespace {

BackendPlugins embeddedBackend(const QString &filePath, const HostConfig &config)
{
    // Made absolute once, so both plugins get the same file path even if the working folder
    // changes later.
    const QString absolute = QFileInfo(filePath).absoluteFilePath();
    BackendPlugins backend;
    backend.database = std::make_unique<plugins::EmbeddedDatabasePlugin>(absolute);
    backend.authentication = std::make_unique<plugins::EmbeddedAuthenticationPlugin>(absolute, config.dataDir);
    return backend;
}

BackendPlugins sharedBackend(const QString &address, const HostConfig &config)
{
    const QByteArray connection = address.toUtf8();
    BackendPlugins backend;
    backend.database = std::make_unique<plugins::SharedDatabasePlugin>(
        connection, redactDatabaseAddress(address), QDir(config.dataDir).filePath(QStringLiteral("docdb_cache")));
    backend.authentication = std::make_unique<plugins::SharedAuthenticationPlugin>(connection, config.dataDir);
    return backend;
}

} // namespace

BackendPlugins createBackendPlugins(const HostConfig &config)
{
    const QString address = config.databaseAddress;
    if (address.isEmpty())
        return embeddedBackend(QDir(config.appDataDir).filePath(QStringLiteral("orvanel.sqlite")), config);

    const QString sqlitePrefix = QStringLiteral("sqlite:");
    // Tested before the search for "://", since "sqlite:shop.db" has none and would be taken for a
    // plain path.
    if (address.startsWith(sqlitePrefix, Qt::CaseInsensitive)) {
        QString path = address.mid(sqlitePrefix.size());
        if (path.startsWith(QStringLiteral("//")))
            path = path.mid(2);
        if (path.isEmpty())
            throw HostConfigError(QStringLiteral("ORVANEL_DATABASE: chemin du fichier SQLite manquant."));
        return embeddedBackend(path, config);
    }

    const qsizetype schemeEnd = address.indexOf(QStringLiteral("://"));
    // Without "://" the whole text is a file path; a drive prefix such as "C:/" does not match.
    if (schemeEnd < 0)
        return embeddedBackend(address, config);

    const QString scheme = address.left(schemeEnd).toLower();
    if (scheme == QStringLiteral("postgresql") || scheme == QStringLiteral("postgres"))
        return sharedBackend(address, config);
    // The message takes the redacted address because a database address can contain a password.
    throw HostConfigError(QStringLiteral("ORVANEL_DATABASE: type d'adresse non pris en charge \"%1\" (%2).")
                              .arg(scheme, redactDatabaseAddress(address)));
}

} // namespace host
