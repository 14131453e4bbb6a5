#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

namespace pgtest {

// The test server's URL with one query item set (user, host ...).
inline QByteArray withQueryItem(const QByteArray &url, const QString &key, const QString &value)
{
    QUrl parsed(QString::fromUtf8(url));
    QUrlQuery query(parsed);
    query.removeAllQueryItems(key);
    query.addQueryItem(key, value);
    parsed.setQuery(query);
    return parsed.toEncoded();
}

// The Unix socket file of the test server (scripts/test serves on a socket only).
inline QString socketFile(const QByteArray &url)
{
    const QUrlQuery query{QUrl(QString::fromUtf8(url))};
    const QString port = query.hasQueryItem(QStringLiteral("port")) ? query.queryItemValue(QStringLiteral("port"))
                                                                     : QStringLiteral("5432");
    return query.queryItemValue(QStringLiteral("host")) + QStringLiteral("/.s.PGSQL.") + port;
}

} // namespace pgtest
