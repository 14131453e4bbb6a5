#pragma once

#include "platform/docdb/cloud_error.h"
#include "platform/docdb/wire/cbor_reader.h"
#include "platform/docdb/wire/wire_codec.h"

#include <QCborMap>
#include <QCborParserError>
#include <QCborValue>

#include <optional>

// The envelope of the link's frames: one CBOR map per binary WebSocket message.
namespace docdb::remote::frames {

inline constexpr int protocolVersion = 1;

inline QByteArray request(quint64 id, const QString &op, const QCborMap &arguments)
{
    QCborMap frame = arguments;
    frame.insert(QStringLiteral("id"), qint64(id));
    frame.insert(QStringLiteral("op"), op);
    return QCborValue(frame).toCbor();
}

// The arguments of a request as one CBOR map of definite length, as QCborValue and
// QCborStreamWriter write it.
inline QByteArray encodedArguments(const QCborMap &arguments)
{
    return QCborValue(arguments).toCbor();
}

// The same bytes as request(id, op, map) for the map these arguments encode (which holds
// no "id" nor "op"), written around them rather than read back into a tree. Empty when they
// are not such a map.
inline QByteArray request(quint64 id, const QString &op, const QByteArray &arguments)
{
    // An indefinite length (not written by the encoders) reads as no head.
    const std::optional<wire::CborReader::Head> map = wire::cbor::head(arguments, 0);
    if (!map || map->major != wire::CborReader::Map)
        return {};
    QByteArray frame;
    frame.reserve(arguments.size() + op.size() + 32);
    wire::appendMapHead(frame, map->value + 2);
    frame.append(arguments.constData() + map->size, arguments.size() - map->size);
    wire::appendText(frame, u"id");
    frame.append(QCborValue(qint64(id)).toCbor());
    wire::appendText(frame, u"op");
    wire::appendText(frame, op);
    return frame;
}

// An answer frame holding this "ok" value.
inline QByteArray answerFrame(const QCborValue &ok)
{
    return QCborValue(QCborMap{{QStringLiteral("ok"), ok}}).toCbor();
}

// False when the bytes are not one CBOR map.
inline bool parse(const QByteArray &bytes, QCborMap &frame)
{
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(bytes, &error);
    if (error.error != QCborError::NoError || !value.isMap())
        return false;
    frame = value.toMap();
    return true;
}

// {"tag", "code", "message"}; a malformed one still reads as an error of the server.
inline CloudError error(const QCborValue &cbor)
{
    const QCborMap map = cbor.toMap();
    const QString tag = map.value(QStringLiteral("tag")).toString(QStringLiteral("cloud_firestore"));
    const QString code = map.value(QStringLiteral("code")).toString(codes::internal);
    const QString message = map.value(QStringLiteral("message")).toString(QStringLiteral("The document server failed."));
    return CloudError(tag, code, message);
}

} // namespace docdb::remote::frames
