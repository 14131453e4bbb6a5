/*
 * Turns the command line and the environment into a ServerConfig, or throws ServerConfigError with
 * a message in French. collectValues() first gathers raw text by option name, then
 * readServerConfig() parses and checks it piece by piece over the defaults of ServerConfig.
 * checkSecurity() judges the address, the certificate files and the open rules together, so it
 * runs once all three are set. The mail settings come last, since they also depend on whether the
 * server uses TLS.
 */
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

// The one list of accepted names: an argument without a row here is refused, and the environment
// is searched only for these variables. A new option needs its row and also code that reads its
// value, in readServerConfig(), readLimits() or mail::readMailSettings().
const Option options[] = {
    {"--listen", "ORVANEL_SERVER_LISTEN", true},
    {"--database", "ORVANEL_SERVER_DATABASE", true},
    {"--schema", "ORVANEL_SERVER_SCHEMA", true},
    {"--auth-schema", "ORVANEL_SERVER_AUTH_SCHEMA", true},
    {"--cert", "ORVANEL_SERVER_CERT", true},
    {"--key", "ORVANEL_SERVER_KEY", true},
    {"--pool", "ORVANEL_SERVER_POOL", true},
    {"--change-retention-hours", "ORVANEL_SERVER_CHANGE_RETENTION_HOURS", true},
    {"--max-unwritten-mb", "ORVANEL_SERVER_MAX_UNWRITTEN_MB", true},
    {"--max-total-unwritten-mb", "ORVANEL_SERVER_MAX_TOTAL_UNWRITTEN_MB", true},
    {"--request-pause-kb", "ORVANEL_SERVER_REQUEST_PAUSE_KB", true},
    {"--max-listeners", "ORVANEL_SERVER_MAX_LISTENERS", true},
    {"--hello-timeout-ms", "ORVANEL_SERVER_HELLO_TIMEOUT_MS", true},
    {"--max-connections-per-address", "ORVANEL_SERVER_MAX_CONNECTIONS_PER_ADDRESS", true},
    {"--max-handshakes-per-address", "ORVANEL_SERVER_MAX_HANDSHAKES_PER_ADDRESS", true},
    {"--password-threads", "ORVANEL_SERVER_PASSWORD_THREADS", true},
    {"--password-queue", "ORVANEL_SERVER_PASSWORD_QUEUE", true},
    {"--reset-queue", "ORVANEL_SERVER_RESET_QUEUE", true},
    {"--sign-ins-per-minute-per-address", "ORVANEL_SERVER_SIGN_INS_PER_MINUTE_PER_ADDRESS", true},
    {"--sign-ins-per-minute-per-connection", "ORVANEL_SERVER_SIGN_INS_PER_MINUTE_PER_CONNECTION", true},
    {"--accounts-per-hour-per-address", "ORVANEL_SERVER_ACCOUNTS_PER_HOUR_PER_ADDRESS", true},
    {"--resets-per-hour-per-address", "ORVANEL_SERVER_RESETS_PER_HOUR_PER_ADDRESS", true},
    {"--password-reset-interval-seconds", "ORVANEL_SERVER_PASSWORD_RESET_INTERVAL_SECONDS", true},
    {"--refused-pause-ms", "ORVANEL_SERVER_REFUSED_PAUSE_MS", true},
    {"--refusals-before-cut", "ORVANEL_SERVER_REFUSALS_BEFORE_CUT", true},
    {"--smtp-url", "ORVANEL_SERVER_SMTP_URL", true},
    {"--mail-from", "ORVANEL_SERVER_MAIL_FROM", true},
    {"--smtp-user", "ORVANEL_SERVER_SMTP_USER", true},
    // The password itself only from a file or ORVANEL_SERVER_SMTP_PASSWORD, never an argument.
    {"--smtp-password-file", "ORVANEL_SERVER_SMTP_PASSWORD_FILE", true},
    {"--public-url", "ORVANEL_SERVER_PUBLIC_URL", true},
    {"--mail-retry-seconds", "ORVANEL_SERVER_MAIL_RETRY_SECONDS", true},
    // Never from the environment: a variable left behind must not open a real server.
    {"--insecure-open-rules", nullptr, false},
};

// Matches the whole name, case included. The pointer leads into the static table, so it stays
// valid.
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
        // Splits at the first equals sign, so a value may hold more of them: "--database=host=db
        // port=5432" gives the value "host=db port=5432". An argument that does not start with
        // "--" is not split and is reported whole as unknown.
        if (const qsizetype equals = name.indexOf(QLatin1Char('=')); name.startsWith(QStringLiteral("--")) && equals > 0) {
            value = name.mid(equals + 1);
            name = name.left(equals);
            inlineValue = true;
        }
        const Option *option = findOption(name);
        if (!option)
            throw ServerConfigError(QStringLiteral("Option inconnue: %1").arg(name));
        // inlineValue, not an empty value, tells whether one was given: "--cert=" is an explicit
        // empty value and does not take the next argument.
        if (option->takesValue && !inlineValue) {
            if (i + 1 >= arguments.size())
                throw ServerConfigError(QStringLiteral("Valeur manquante apres %1").arg(name));
            // The next argument is the value whatever it looks like, and advancing i keeps the
            // loop from reading it as an option.
            value = arguments[++i];
        } else if (!option->takesValue && inlineValue) {
            throw ServerConfigError(QStringLiteral("%1 ne prend pas de valeur").arg(name));
        }
        // An option given twice keeps its last value.
        values.insert(name, value);
    }
    for (const Option &option : options) {
        const QString name = QLatin1String(option.argument);
        // Presence decides, not content: an argument given empty still wins over the environment,
        // and a variable set to nothing still enters as an empty value. An empty --pool, for
        // instance, then fails in parsePositive().
        if (option.environment && !values.contains(name) && environment.contains(QLatin1String(option.environment)))
            values.insert(name, environment.value(QLatin1String(option.environment)));
    }
    return values;
}

void parseListen(const QString &text, ServerConfig &config)
{
    // The last colon separates the port, because an IPv6 address has colons of its own:
    // "[::1]:8443" gives the host "[::1]", then "::1" without its brackets, and port 8443.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    bool portOk = false;
    // A text without a colon, or with nothing before it, leaves portOk false and is refused below.
    // The port is read as a wider integer so that the range can be checked before the cast to
    // quint16, which would turn 65537 into 1.
    const uint port = colon > 0 ? text.mid(colon + 1).toUInt(&portOk) : 0;
    if (!portOk || port > 65535)
        throw ServerConfigError(QStringLiteral("--listen attend ADRESSE:PORT, recu \"%1\"").arg(text));
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    // setAddress() understands numeric addresses only and looks up no names. "localhost" is the
    // one name accepted, and it means the IPv4 loopback address.
    if (host == QStringLiteral("localhost"))
        config.listenAddress = QHostAddress(QHostAddress::LocalHost);
    else if (!config.listenAddress.setAddress(host))
        throw ServerConfigError(QStringLiteral("--listen: adresse IP invalide \"%1\"").arg(host));
    config.port = quint16(port);
}

// Refuses zero, negative numbers, text and an empty value. A number too large for int makes
// toInt() fail, so it ends in the same error instead of wrapping.
int parsePositive(const QString &name, const QString &text, int maximum)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 1 || value > maximum)
        throw ServerConfigError(QStringLiteral("%1 attend un entier de 1 a %2, recu \"%3\"").arg(name).arg(maximum).arg(text));
    return value;
}

// The limits given as options; each keeps its default otherwise.
void readLimits(const QHash<QString, QString> &values, ServerLimits &limits)
{
    // `apply` runs only for an option that was given, which leaves the other fields of `limits`
    // untouched. The maximum is in the option's own unit, before any conversion.
    const auto read = [&](const char *option, int maximum, auto apply) {
        const QString name = QLatin1String(option);
        if (values.contains(name))
            apply(parsePositive(name, values.value(name), maximum));
    };
    constexpr int many = 1'000'000;
    // Widened to qint64 before multiplying: the largest value allowed, 1048576 MB, is 2^40 bytes
    // and would overflow an int. A value of 64 gives 67108864 bytes.
    read("--max-unwritten-mb", 1024 * 1024, [&](int mb) { limits.maxUnwrittenBytes = qint64(mb) * 1024 * 1024; });
    read("--max-total-unwritten-mb", 1024 * 1024, [&](int mb) { limits.maxTotalUnwrittenBytes = qint64(mb) * 1024 * 1024; });
    read("--request-pause-kb", 1024 * 1024, [&](int kb) { limits.requestPauseBytes = qint64(kb) * 1024; });
    read("--max-listeners", many, [&](int n) { limits.maxListenersPerConnection = n; });
    // The maximum is one hour, in milliseconds.
    read("--hello-timeout-ms", 3'600'000, [&](int ms) { limits.helloTimeout = std::chrono::milliseconds(ms); });
    read("--max-connections-per-address", many, [&](int n) { limits.maxConnectionsPerAddress = n; });
    read("--max-handshakes-per-address", many, [&](int n) { limits.maxHandshakesPerAddress = n; });
    read("--password-threads", 64, [&](int n) { limits.passwordThreads = n; });
    read("--password-queue", many, [&](int n) { limits.passwordQueue = n; });
    read("--reset-queue", many, [&](int n) { limits.resetQueue = n; });
    read("--sign-ins-per-minute-per-address", many, [&](int n) { limits.signInsPerMinutePerAddress = n; });
    read("--sign-ins-per-minute-per-connection", many, [&](int n) { limits.signInsPerMinutePerConnection = n; });
    read("--accounts-per-hour-per-address", many, [&](int n) { limits.accountsPerHourPerAddress = n; });
    read("--resets-per-hour-per-address", many, [&](int n) { limits.resetsPerHourPerAddress = n; });
    // In seconds, with one day as the maximum.
    read("--password-reset-interval-seconds", 86400, [&](int s) { limits.passwordResetInterval = std::chrono::seconds(s); });
    read("--refused-pause-ms", 3'600'000, [&](int ms) { limits.refusedPause = std::chrono::milliseconds(ms); });
    read("--refusals-before-cut", many, [&](int n) { limits.refusalsBeforeCut = n; });
}

// PostgreSQL takes no bound parameter in place of a schema name, so the name has to be a valid
// identifier by itself. Checking it at startup gives an error that names the option, in the
// exception type the other checks use.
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
    // True when exactly one of the two files is given; both or neither pass.
    if (config.certificateFile.isEmpty() != config.keyFile.isEmpty())
        throw ServerConfigError(QStringLiteral("--cert et --key vont ensemble"));
    if (!config.isSecure() && !config.listenAddress.isLoopback())
        throw ServerConfigError(QStringLiteral(
            "Refus d'ecouter sans TLS sur %1: hors de la boucle locale, --cert et --key sont obligatoires")
                                    .arg(config.listenAddress.toString()));
    // Open rules need both conditions at once: no TLS and a loopback address. With a certificate
    // they are refused even on 127.0.0.1.
    if (config.openRules && (config.isSecure() || !config.listenAddress.isLoopback()))
        throw ServerConfigError(QStringLiteral(
            "--insecure-open-rules est reserve aux tests: seulement sans TLS, sur la boucle locale"));
}

} // namespace

// A database URL can carry a password, so a message or log should show this text and not
// databaseUrl.
QString ServerConfig::redactedDatabaseUrl() const
{
    return docdb::PgConnection::redact(QString::fromUtf8(databaseUrl), databaseUrl);
}

ServerConfig readServerConfig(const QStringList &arguments, const QProcessEnvironment &environment)
{
    const QHash<QString, QString> values = collectValues(arguments, environment);
    ServerConfig config;
    // Checked before anything is parsed, so that a missing address gets its own message and not
    // the one about its format.
    if (!values.contains(QStringLiteral("--listen")))
        throw ServerConfigError(QStringLiteral("--listen ADRESSE:PORT manquant"));
    parseListen(values.value(QStringLiteral("--listen")), config);
    config.databaseUrl = values.value(QStringLiteral("--database")).toUtf8();
    // Tests for emptiness, not presence: "--database=" or an empty variable counts as missing as
    // well.
    if (config.databaseUrl.isEmpty())
        throw ServerConfigError(QStringLiteral("--database manquant (adresse libpq de PostgreSQL)"));
    // The default applies only when the option is absent. One given empty replaces it and goes on
    // to checkSchemaName().
    config.schema = values.value(QStringLiteral("--schema"), config.schema);
    config.authSchema = values.value(QStringLiteral("--auth-schema"), config.authSchema);
    checkSchemaName(QStringLiteral("--schema"), config.schema);
    checkSchemaName(QStringLiteral("--auth-schema"), config.authSchema);
    // Compared once the defaults are in place, so naming only one schema is still refused if it
    // equals the other's default.
    if (config.schema == config.authSchema)
        throw ServerConfigError(QStringLiteral("--schema et --auth-schema doivent differer"));
    config.certificateFile = values.value(QStringLiteral("--cert"));
    config.keyFile = values.value(QStringLiteral("--key"));
    if (values.contains(QStringLiteral("--pool")))
        config.poolSize = parsePositive(QStringLiteral("--pool"), values.value(QStringLiteral("--pool")), 256);
    // The maximum, 24 * 3650, is 87600 hours, about ten years.
    if (values.contains(QStringLiteral("--change-retention-hours")))
        config.changeRetention = std::chrono::hours(parsePositive(
            QStringLiteral("--change-retention-hours"), values.value(QStringLiteral("--change-retention-hours")), 24 * 3650));
    readLimits(values, config.limits);
    // The flag carries no value; its presence in the map is what counts.
    config.openRules = values.contains(QStringLiteral("--insecure-open-rules"));
    checkSecurity(config);
    try {
        // The environment is passed along with the values because the variable holding the SMTP
        // password has no row in the options table and so is not among them. The mail error is
        // rethrown as a ServerConfigError, which leaves callers one type to catch for a bad
        // setting.
        config.mail = mail::readMailSettings(values, environment, config.isSecure());
    } catch (const mail::MailSettingsError &error) {
        throw ServerConfigError(error.message());
    }
    return config;
}

// The defaults shown are plain text, not taken from ServerConfig or ServerLimits: a changed
// default or a new option has to be written here by hand as well.
QString serverUsage()
{
    return QStringLiteral(
        "orvanel_server --listen ADRESSE:PORT --database URL_LIBPQ [--schema orvanel] [--auth-schema orvanel_auth]\n"
        "               [--cert FICHIER.pem --key FICHIER.pem] [--pool 8] [--change-retention-hours 168]\n"
        "Chaque option peut aussi venir de ORVANEL_SERVER_LISTEN, ORVANEL_SERVER_DATABASE, ORVANEL_SERVER_SCHEMA,\n"
        "ORVANEL_SERVER_AUTH_SCHEMA, ORVANEL_SERVER_CERT, ORVANEL_SERVER_KEY, ORVANEL_SERVER_POOL,\n"
        "ORVANEL_SERVER_CHANGE_RETENTION_HOURS. Sans --cert/--key, seulement sur la boucle locale (127.0.0.1, ::1).\n"
        "Limites (entiers positifs, meme nom en ORVANEL_SERVER_...): --max-unwritten-mb 64, --max-total-unwritten-mb 256,\n"
        "--request-pause-kb 1024, --max-listeners 2000, --hello-timeout-ms 15000, --max-connections-per-address 256,\n"
        "--max-handshakes-per-address 16, --password-threads 2, --password-queue 32, --reset-queue 16,\n"
        "--sign-ins-per-minute-per-address 30, --sign-ins-per-minute-per-connection 10, --accounts-per-hour-per-address 20,\n"
        "--resets-per-hour-per-address 20,"
        " --password-reset-interval-seconds 60, --refused-pause-ms 1000, --refusals-before-cut 20.\n"
        "Mails des comptes (reinitialisation du mot de passe, verification d'adresse), sinon desactives:\n"
        "  --smtp-url smtps://relais:465 (ou smtp://relais:587, STARTTLS exige hors boucle locale) --mail-from ADRESSE\n"
        "  --public-url https://serveur:port (l'adresse de ce serveur pour les navigateurs) [--smtp-user NOM]\n"
        "  [--smtp-password-file FICHIER] (ou ORVANEL_SERVER_SMTP_PASSWORD) [--mail-retry-seconds 30].");
}

} // namespace server::net
