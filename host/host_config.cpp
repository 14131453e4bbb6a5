/*
 * Reads the host's settings from the environment, trimmed, and prepares a database address for
 * display by masking its password.
 */
#include "host/host_config.h"

#include <QUrl>
#include <QUrlQuery>

namespace host {

HostConfig readHostConfig(const QProcessEnvironment &environment, const QString &appDataDir)
{
    HostConfig config;
    config.appDataDir = appDataDir;
    config.databaseAddress = environment.value(QStringLiteral("ORVANEL_DATABASE")).trimmed();
    const QString dataDir = environment.value(QStringLiteral("ORVANEL_DATA_DIR")).trimmed();
    // A variable that is unset or holds only blanks falls back to the application data folder.
    config.dataDir = dataDir.isEmpty() ? appDataDir : dataDir;
    return config;
}

QString redactDatabaseAddress(const QString &address)
{
    // Without "://" the text is taken as a file path and shown unchanged.
    if (!address.contains(QStringLiteral("://")))
        return address;
    QUrl url(address);
    if (!url.isValid())
        return QStringLiteral("<adresse illisible>");
    if (!url.password().isEmpty())
        url.setPassword(QStringLiteral("***"));
    QUrlQuery query(url);
    // A copy of the items, because the loop changes the query.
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
