/*
 * Builds the argument maps that tests send as requests, and reads documents and error codes out of
 * what comes back. The builders leave out the request's id and op, which the sender adds to the
 * same map. Writes, preconditions and queries go through the wire codec, so a test works with
 * docdb values and not with their encoded form.
 */
#pragma once

#include "platform/docdb/wire/wire_codec.h"

#include <QCborArray>
#include <QCborMap>
#include <QUuid>

#include <initializer_list>
#include <utility>

namespace servertest {

// Request arguments as a device builds them.
inline QCborMap commitArguments(const QList<docdb::Write> &writes, const QList<docdb::ReadVersion> &preconditions = {},
                                const QString &commitId = QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    // The default commitId is made anew at each call, so two calls with equal writes are two
    // different commits. Pass the id to send one commit twice.
    QCborMap arguments;
    arguments.insert(QLatin1String("commitId"), commitId);
    arguments.insert(QLatin1String("writes"), docdb::wire::encodeWrites(writes));
    arguments.insert(QLatin1String("preconditions"), docdb::wire::encodeReadVersions(preconditions));
    return arguments;
}

inline QCborMap setArguments(const QString &path, const docdb::Map &data)
{
    return commitArguments({docdb::Write{docdb::Write::Kind::Set, path, data}});
}

// Request arguments of text fields: {{"email", ...}, {"password", ...}}.
inline QCborMap textArguments(std::initializer_list<std::pair<const char *, QString>> fields)
{
    QCborMap arguments;
    for (const auto &[name, value] : fields)
        arguments.insert(QLatin1String(name), value);
    return arguments;
}

inline QCborMap pathArguments(const QString &path)
{
    QCborMap arguments;
    arguments.insert(QLatin1String("path"), path);
    return arguments;
}

inline QCborMap listenArguments(qint64 listenId, const QString &path)
{
    QCborMap arguments = pathArguments(path);
    arguments.insert(QLatin1String("listen"), listenId);
    return arguments;
}

inline QCborMap listenQueryArguments(qint64 listenId, const docdb::Query &query)
{
    QCborMap arguments;
    arguments.insert(QLatin1String("listen"), listenId);
    arguments.insert(QLatin1String("query"), docdb::wire::encodeQuery(query));
    return arguments;
}

inline QList<docdb::wire::WireDocument> documentsOf(const QCborValue &okOrPush)
{
    return docdb::wire::decodeDocuments(okOrPush.toMap().value(QLatin1String("docs")));
}

inline QString errorCodeOf(const QCborMap &answer)
{
    // An answer without an error gives an empty string, as a missing key reads as undefined and
    // its toMap() as an empty map.
    return answer.value(QLatin1String("error")).toMap().value(QLatin1String("code")).toString();
}

} // namespace servertest
