/*
 * Chooses the database and authentication plug-ins from the configured address. The address is
 * first tried as an embedded SQLite file; only when it names another kind of store does its scheme
 * decide between the document server and an error. Either way the two plug-ins come out as a pair
 * on the same store: one file path, or one shared link.
 */
#include "host/qt/backend_factory.h"

#include "platform/plugins/embedded/embedded_authentication_plugin.h"
#include "platform/plugins/embedded/embedded_database_plugin.h"
#include "platform/plugins/remote/remote_authentication_plugin.h"
#include "platform/plugins/remote/remote_backend.h"
#include "platform/plugins/remote/remote_database_plugin.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace host {
namespace {

BackendPlugins embeddedBackend(const QString &absolute, const HostConfig &config)
{
    BackendPlugins backend;
    // Both plug-ins get the same absolute path, so accounts and documents live in the same file.
    backend.database = std::make_unique<plugins::EmbeddedDatabasePlugin>(absolute);
    backend.authentication = std::make_unique<plugins::EmbeddedAuthenticationPlugin>(absolute, config.dataDir);
    return backend;
}

// Plain ws:// is for tests on this machine only.
bool isLoopbackHost(const QString &host)
{
    static const QRegularExpression loopbackIpv4(QStringLiteral("^127(\\.\\d{1,3}){3}$"));
    return host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 || host == QStringLiteral("::1")
        || loopbackIpv4.match(host).hasMatch();
}

// One link to the document server, shared by the database and the accounts.
BackendPlugins remoteBackend(const QString &address, const HostConfig &config)
{
    // Strict mode refuses malformed text that Qt's tolerant mode would try to repair.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        throw HostConfigError(QStringLiteral("ORVANEL_DATABASE: adresse du serveur de documents illisible (%1).")
                                  .arg(redactDatabaseAddress(address)));
    // An unencrypted link is refused before any link object exists, unless the host is this
    // machine.
    if (url.scheme().compare(QStringLiteral("ws"), Qt::CaseInsensitive) == 0 && !isLoopbackHost(url.host())) {
        QUrl encrypted = url;
        encrypted.setScheme(QStringLiteral("wss"));
        throw HostConfigError(QStringLiteral("ORVANEL_DATABASE: ws:// ne chiffre rien et n'est accepte que vers "
                                             "cette machine (127.0.0.1); utilisez %1.")
                                  .arg(encrypted.toString(QUrl::RemoveUserInfo)));
    }
    docdb::remote::LinkOptions options;
    options.url = url;
    // Throws HostConfigError for a malformed pin, so this too fails before the backend is made.
    // With no pin configured the field is empty.
    options.pinnedCertificateSha256 = parseCertificatePin(config.serverCertificateSha256);
    // Shared ownership: the database and authentication plug-ins each hold a reference, so neither
    // has to outlive the other.
    auto shared = std::make_shared<plugins::RemoteBackend>(std::move(options));
    BackendPlugins backend;
    backend.database = std::make_unique<plugins::RemoteDatabasePlugin>(
        shared, QDir(config.dataDir).filePath(QStringLiteral("docdb_cache")));
    backend.authentication = std::make_unique<plugins::RemoteAuthenticationPlugin>(shared, config.dataDir);
    return backend;
}

} // namespace

std::optional<QString> embeddedDatabaseFile(const HostConfig &config)
{
    const QString address = config.databaseAddress;
    // With no address configured, the file sits in the application data folder, not in dataDir, so
    // changing ORVANEL_DATA_DIR alone does not move the database.
    if (address.isEmpty())
        return QFileInfo(QDir(config.appDataDir).filePath(QStringLiteral("orvanel.sqlite"))).absoluteFilePath();

    const QString sqlitePrefix = QStringLiteral("sqlite:");
    if (address.startsWith(sqlitePrefix, Qt::CaseInsensitive)) {
        QString path = address.mid(sqlitePrefix.size());
        if (path.startsWith(QStringLiteral("//")))
            path = path.mid(2);
        if (path.isEmpty())
            throw HostConfigError(QStringLiteral("ORVANEL_DATABASE: chemin du fichier SQLite manquant."));
        // A relative path is resolved against the working directory at the time of the call.
        return QFileInfo(path).absoluteFilePath();
    }
    // Text without "://" is a plain file path.
    if (address.indexOf(QStringLiteral("://")) < 0)
        return QFileInfo(address).absoluteFilePath();
    return std::nullopt;
}

BackendPlugins createBackendPlugins(const HostConfig &config)
{
    if (const std::optional<QString> file = embeddedDatabaseFile(config))
        return embeddedBackend(*file, config);

    const QString address = config.databaseAddress;
    // The separator is certain to be found, because embeddedDatabaseFile gives none only for an
    // address holding "://". Lower case lets "WSS" match as well.
    const QString scheme = address.left(address.indexOf(QStringLiteral("://"))).toLower();
    if (scheme == QStringLiteral("wss") || scheme == QStringLiteral("ws"))
        return remoteBackend(address, config);
    if (scheme == QStringLiteral("postgresql") || scheme == QStringLiteral("postgres"))
        throw HostConfigError(
            QStringLiteral("ORVANEL_DATABASE: les appareils ne se connectent plus directement a PostgreSQL (%1); "
                           "ils passent par le serveur de documents orvanel_server: indiquez son adresse, "
                           "par exemple wss://serveur:8443.")
                .arg(redactDatabaseAddress(address)));
    throw HostConfigError(QStringLiteral("ORVANEL_DATABASE: type d'adresse non pris en charge \"%1\" (%2).")
                              .arg(scheme, redactDatabaseAddress(address)));
}

} // namespace host
