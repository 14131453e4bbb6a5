/*
 * Collects the environment settings as trimmed text and holds the checks and masking applied to
 * them later. Reading does not validate: the certificate pin is parsed only when a link to the
 * document server is built, so a malformed one does not disturb an embedded database.
 */
#include "host/qt/host_config.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace host {

HostConfig readHostConfig(const QProcessEnvironment &environment, const QString &appDataDir)
{
    HostConfig config;
    config.appDataDir = appDataDir;
    config.databaseAddress = environment.value(QStringLiteral("ORVANEL_DATABASE")).trimmed();
    const QString dataDir = environment.value(QStringLiteral("ORVANEL_DATA_DIR")).trimmed();
    // An unset or blank variable gives the application data folder.
    config.dataDir = dataDir.isEmpty() ? appDataDir : dataDir;
    config.serverCertificateSha256 = environment.value(QStringLiteral("ORVANEL_SERVER_CERT_SHA256")).trimmed();
    return config;
}

QByteArray parseCertificatePin(const QString &text)
{
    QString digits = text;
    digits.remove(QLatin1Char(':'));
    digits.remove(QRegularExpression(QStringLiteral("\\s")));
    static const QRegularExpression sha256Hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    // A SHA-256 is 32 bytes, hence 64 digits once the separators are gone; no digits at all means
    // no pin.
    if (!digits.isEmpty() && !sha256Hex.match(digits).hasMatch()) {
        throw HostConfigError(QStringLiteral("ORVANEL_SERVER_CERT_SHA256: empreinte SHA-256 du certificat attendue "
                                             "(64 chiffres hexadecimaux, deux-points permis)."));
    }
    // One form for every accepted spelling: "AB:CD" and "ab cd" both contribute "abcd".
    return digits.toLower().toLatin1();
}

QString redactDatabaseAddress(const QString &address)
{
    if (!address.contains(QStringLiteral("://")))
        return address;
    QUrl url(address);
    if (!url.isValid())
        return QStringLiteral("<adresse illisible>");
    if (!url.password().isEmpty())
        url.setPassword(QStringLiteral("***"));
    QUrlQuery query(url);
    // The loop edits the query, so it walks a copy. A repeated key is removed whole and added
    // once, leaving a single masked item.
    const auto items = query.queryItems();
    for (const auto &[key, value] : items) {
        if (key.compare(QStringLiteral("password"), Qt::CaseInsensitive) == 0) {
            query.removeAllQueryItems(key);
            query.addQueryItem(key, QStringLiteral("***"));
        }
    }
    url.setQuery(query);
    return url.toString();
}

} // namespace host
