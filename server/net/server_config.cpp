#include "server_config.h"

#include "platform/docdb/postgres/pg_connection.h"

#include <QHash>

namespace server::net {

namespace {

struct Option {
    const char *argument;    // --name
    const char *environment; // ORVANEL_SERVER_NAME, or nullptr: argument only
    bool takesValue;
};

const Option options[] = {
    {"--listen", "ORVANEL_SERVER_LISTEN", true},
    {"--database", "ORVANEL_SERVER_DATABASE", true},
    {"--schema", "ORVANEL_SERVER_SCHEMA", true},
    {"--auth-schema", "ORVANEL_SERVER_AUTH_SCHEMA", true},
    {"--cert", "ORVANEL_SERVER_CERT", true},
    {"--key", "ORVANEL_SERVER_KEY", true},
    {"--pool", "ORVANEL_SERVER_POOL", true},
    {"--change-retention-hours", "ORVANEL_SERVER_CHANGE_RETENTION_HOURS", true},
    // Never from the environment: a variable left behind must not open a real server.
    {"--insecure-open-rules", nullptr, false},
};

const Option *findOption(const QString &name)
{
    for (const Option &option : options) {
        if (name == QLatin1String(option.argument))
            return &option;
    }
    return nullptr;
}

// Argument values by option name; the environment fills what the arguments leave out.
QHash<QString, QString> collectValues(const QStringList &arguments, const QProcessEnvironment &environment)
{
    QHash<QString, QString> values;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString name = arguments[i];
        QString value;
        bool inlineValue = false;
        if (const qsizetype equals = name.indexOf(QLatin1Char('=')); name.startsWith(QStringLiteral("--")) && equals > 0) {
            value = name.mid(equals + 1);
            name = name.left(equals);
            inlineValue = true;
        }
        const Option *option = findOption(name);
        if (!option)
            throw ServerConfigError(QStringLiteral("Option inconnue: %1").arg(name));
        if (option->takesValue && !inlineValue) {
            if (i + 1 >= arguments.size())
                throw ServerConfigError(QStringLiteral("Valeur manquante apres %1").arg(name));
            value = arguments[++i];
        } else if (!option->takesValue && inlineValue) {
            throw ServerConfigError(QStringLiteral("%1 ne prend pas de valeur").arg(name));
        }
        values.insert(name, value);
    }
    for (const Option &option : options) {
        const QString name = QLatin1String(option.argument);
        if (option.environment && !values.contains(name) && environment.contains(QLatin1String(option.environment)))
            values.insert(name, environment.value(QLatin1String(option.environment)));
    }
    return values;
}

void parseListen(const QString &text, ServerConfig &config)
{
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    bool portOk = false;
    const uint port = colon > 0 ? text.mid(colon + 1).toUInt(&portOk) : 0;
    if (!portOk || port > 65535)
        throw ServerConfigError(QStringLiteral("--listen attend ADRESSE:PORT, recu \"%1\"").arg(text));
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    if (host == QStringLiteral("localhost"))
        config.listenAddress = QHostAddress(QHostAddress::LocalHost);
    else if (!config.listenAddress.setAddress(host))
        throw ServerConfigError(QStringLiteral("--listen: adresse IP invalide \"%1\"").arg(host));
    config.port = quint16(port);
}

int parsePositive(const QString &name, const QString &text, int maximum)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 1 || value > maximum)
        throw ServerConfigError(QStringLiteral("%1 attend un entier de 1 a %2, recu \"%3\"").arg(name).arg(maximum).arg(text));
    return value;
}

void checkSchemaName(const QString &option, const QString &name)
{
    try {
        docdb::PgConnection::checkIdentifier(name);
    } catch (const std::exception &) {
        throw ServerConfigError(QStringLiteral("%1: nom de schema invalide \"%2\" (minuscules, chiffres, _)").arg(option, name));
    }
}

void checkSecurity(const ServerConfig &config)
{
    if (config.certificateFile.isEmpty() != config.keyFile.isEmpty())
        throw ServerConfigError(QStringLiteral("--cert et --key vont ensemble"));
    if (!config.isSecure() && !config.listenAddress.isLoopback())
        throw ServerConfigError(QStringLiteral(
            "Refus d'ecouter sans TLS sur %1: hors de la boucle locale, --cert et --key sont obligatoires")
                                    .arg(config.listenAddress.toString()));
    if (config.openRules && (config.isSecure() || !config.listenAddress.isLoopback()))
        throw ServerConfigError(QStringLiteral(
            "--insecure-open-rules est reserve aux tests: seulement sans TLS, sur la boucle locale"));
}

} // namespace

QString ServerConfig::redactedDatabaseUrl() const
{
    return docdb::PgConnection::redact(QString::fromUtf8(databaseUrl), databaseUrl);
}

ServerConfig readServerConfig(const QStringList &arguments, const QProcessEnvironment &environment)
{
    const QHash<QString, QString> values = collectValues(arguments, environment);
    ServerConfig config;
    if (!values.contains(QStringLiteral("--listen")))
        throw ServerConfigError(QStringLiteral("--listen ADRESSE:PORT manquant"));
    parseListen(values.value(QStringLiteral("--listen")), config);
    config.databaseUrl = values.value(QStringLiteral("--database")).toUtf8();
    if (config.databaseUrl.isEmpty())
        throw ServerConfigError(QStringLiteral("--database manquant (adresse libpq de PostgreSQL)"));
    config.schema = values.value(QStringLiteral("--schema"), config.schema);
    config.authSchema = values.value(QStringLiteral("--auth-schema"), config.authSchema);
    checkSchemaName(QStringLiteral("--schema"), config.schema);
    checkSchemaName(QStringLiteral("--auth-schema"), config.authSchema);
    if (config.schema == config.authSchema)
        throw ServerConfigError(QStringLiteral("--schema et --auth-schema doivent differer"));
    config.certificateFile = values.value(QStringLiteral("--cert"));
    config.keyFile = values.value(QStringLiteral("--key"));
    if (values.contains(QStringLiteral("--pool")))
        config.poolSize = parsePositive(QStringLiteral("--pool"), values.value(QStringLiteral("--pool")), 256);
    if (values.contains(QStringLiteral("--change-retention-hours")))
        config.changeRetention = std::chrono::hours(parsePositive(
            QStringLiteral("--change-retention-hours"), values.value(QStringLiteral("--change-retention-hours")), 24 * 3650));
    config.openRules = values.contains(QStringLiteral("--insecure-open-rules"));
    checkSecurity(config);
    return config;
}

QString serverUsage()
{
    return QStringLiteral(
        "orvanel_server --listen ADRESSE:PORT --database URL_LIBPQ [--schema orvanel] [--auth-schema orvanel_auth]\n"
        "               [--cert FICHIER.pem --key FICHIER.pem] [--pool 8] [--change-retention-hours 168]\n"
        "Chaque option peut aussi venir de ORVANEL_SERVER_LISTEN, ORVANEL_SERVER_DATABASE, ORVANEL_SERVER_SCHEMA,\n"
        "ORVANEL_SERVER_AUTH_SCHEMA, ORVANEL_SERVER_CERT, ORVANEL_SERVER_KEY, ORVANEL_SERVER_POOL,\n"
        "ORVANEL_SERVER_CHANGE_RETENTION_HOURS. Sans --cert/--key, seulement sur la boucle locale (127.0.0.1, ::1).");
}

} // namespace server::net
