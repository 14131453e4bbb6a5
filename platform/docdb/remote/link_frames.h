#pragma once

#include "platform/docdb/cloud_error.h"

#include <QCborMap>
#include <QCborParserError>
#include <QCborValue>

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
