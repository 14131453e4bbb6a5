/*
 * Turns the arguments of a release publication into a checked ReleasePublication and writes it as
 * one document to the database. Reading comes first and throws ReleaseArgumentError at the first
 * problem, before any connection is opened. Publishing then connects, ensures the schema and
 * commits a single set; it catches nothing, so database errors reach the caller.
 */
#include "release_publication.h"

#include "server/store/document_database.h"

#include "platform/docdb/postgres/pg_connection.h"
#include "platform/docdb/write.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

namespace server::program {

namespace {

// Serves both as the options that may take the next argument as their value and as the full list
// of names accepted.
const QStringList valueOptions{QStringLiteral("--database"),     QStringLiteral("--schema"),
                               QStringLiteral("--version-name"), QStringLiteral("--build"),
                               QStringLiteral("--download-url"), QStringLiteral("--sha256"),
                               QStringLiteral("--file-size"),    QStringLiteral("--release-id"),
                               QStringLiteral("--notes")};

QHash<QString, QString> optionValues(const QStringList &arguments)
{
    QHash<QString, QString> values;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString name = arguments.at(i);
        QString value;
        // Cut at the first '=', so the value may contain others: `--notes=a=b` gives "a=b". The
        // name is checked further down, together with stray words that are no option.
        if (const qsizetype equals = name.indexOf(QLatin1Char('=')); name.startsWith(QStringLiteral("--")) && equals > 0) {
            value = name.mid(equals + 1);
            name = name.left(equals);
        } else if (valueOptions.contains(name)) {
            if (i + 1 >= arguments.size())
                throw ReleaseArgumentError(QStringLiteral("%1 attend une valeur").arg(name));
            // The next argument is taken whatever it looks like, and skipped by the loop: `--notes
            // --build` makes "--build" the notes.
            value = arguments.at(++i);
        }
        if (!valueOptions.contains(name))
            throw ReleaseArgumentError(QStringLiteral("Option inconnue : %1").arg(name));
        if (values.contains(name))
            throw ReleaseArgumentError(QStringLiteral("%1 est donne deux fois").arg(name));
        values.insert(name, value);
    }
    return values;
}

qint64 positiveNumber(const QString &option, const QString &text)
{
    bool ok = false;
    const qint64 number = text.trimmed().toLongLong(&ok);
    // Text that is empty, not a number or too large for 64 bits fails the conversion; zero and
    // negative numbers fail the second test.
    if (!ok || number < 1)
        throw ReleaseArgumentError(QStringLiteral("%1 attend un nombre entier positif, recu \"%2\"").arg(option, text));
    return number;
}

std::optional<QString> optionalText(const QHash<QString, QString> &values, const char *option)
{
    // An option left out and one given blank text both count as absent.
    const QString text = values.value(QLatin1String(option)).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

docdb::Map ReleasePublication::toMap() const
{
    docdb::Map map{{QStringLiteral("versionName"), versionName},
                   {QStringLiteral("buildNumber"), buildNumber},
                   {QStringLiteral("downloadUrl"), downloadUrl},
                   {QStringLiteral("sha256"), sha256}};
    // Optional values that are absent leave their key out of the document rather than storing a
    // null or an empty text.
    if (fileSize)
        map.insert(QStringLiteral("fileSize"), *fileSize);
    if (releaseId)
        map.insert(QStringLiteral("releaseId"), *releaseId);
    if (notes)
        map.insert(QStringLiteral("notes"), *notes);
    return map;
}

ReleasePublication readReleaseArguments(const QStringList &arguments, const QProcessEnvironment &environment)
{
    const QHash<QString, QString> values = optionValues(arguments);
    ReleasePublication release;
    // The environment is used only when the option is not given: `--database=` with nothing after
    // it counts as given, and ends in the error below even if the variable is set.
    release.databaseUrl = values.value(QStringLiteral("--database"), environment.value(QStringLiteral("ORVANEL_SERVER_DATABASE"))).toUtf8();
    if (release.databaseUrl.isEmpty())
        throw ReleaseArgumentError(QStringLiteral("--database manque (ou ORVANEL_SERVER_DATABASE)"));
    release.schema = values.value(QStringLiteral("--schema"),
                                  environment.value(QStringLiteral("ORVANEL_SERVER_SCHEMA"), release.schema));

    release.versionName = values.value(QStringLiteral("--version-name")).trimmed();
    if (release.versionName.isEmpty())
        throw ReleaseArgumentError(QStringLiteral("--version-name manque"));
    // Also what makes --build mandatory: left out, it yields an empty text, which positiveNumber
    // refuses.
    release.buildNumber = positiveNumber(QStringLiteral("--build"), values.value(QStringLiteral("--build")));

    release.downloadUrl = values.value(QStringLiteral("--download-url")).trimmed();
    // Parsed only to be checked; the document gets the trimmed text as it was typed.
    const QUrl link(release.downloadUrl, QUrl::StrictMode);
    if (!link.isValid() || link.scheme() != QLatin1String("https") || link.host().isEmpty())
        throw ReleaseArgumentError(
            QStringLiteral("--download-url attend un lien https absolu, recu \"%1\"").arg(release.downloadUrl));

    // Lowercased before the test, so a digest in capitals is accepted and the stored form is the
    // same either way.
    release.sha256 = values.value(QStringLiteral("--sha256")).trimmed().toLower();
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    if (!hex.match(release.sha256).hasMatch())
        throw ReleaseArgumentError(QStringLiteral("--sha256 attend l'empreinte SHA-256 du paquet (64 chiffres hexadecimaux)"));

    // Tested by presence, unlike the two options after it: an empty --file-size is an error, not
    // an absent value.
    if (values.contains(QStringLiteral("--file-size")))
        release.fileSize = positiveNumber(QStringLiteral("--file-size"), values.value(QStringLiteral("--file-size")));
    release.releaseId = optionalText(values, "--release-id");
    release.notes = optionalText(values, "--notes");
    return release;
}

QString releaseUsage()
{
    return QStringLiteral(
        "orvanel_server publish-release --version-name NOM --build NUMERO --download-url https://... --sha256 EMPREINTE\n"
        "    [--file-size OCTETS] [--release-id ID] [--notes TEXTE] [--database URL] [--schema NOM]\n"
        "Publie app_release/current : la release vers laquelle tous les appareils se mettent a jour.");
}

void publishRelease(const ReleasePublication &release)
{
    docdb::PgConnection connection(release.databaseUrl, release.schema);
    connection.connect();
    DocumentDatabase database(connection, release.schema);
    database.ensureSchema();
    // A new id for each run makes publishing again a commit of its own instead of a repeat of the
    // last one. The path is fixed, so every publication writes the same document.
    const CommitRequest request{QUuid::createUuid().toString(QUuid::WithoutBraces),
                                {docdb::Write{docdb::Write::Kind::Set, QStringLiteral("app_release/current"), release.toMap()}},
                                {}};
    // The callback receives the planned writes and returns without looking at them, so it refuses
    // none.
    database.commit(request, [](const QList<PlannedWrite> &) {});
}

} // namespace server::program
