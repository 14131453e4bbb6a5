#include "frame_head.h"

#include "platform/docdb/cloud_error.h"

#include <QCborStreamReader>

#include <limits>

namespace server::net {

namespace {

[[noreturn]] void malformed(const QString &what)
{
    throw docdb::CloudError::store(docdb::codes::invalidArgument, QStringLiteral("Malformed frame: %1.").arg(what));
}

// The text at the reader, chunk by chunk; nullopt when the frame breaks off inside it.
std::optional<QString> readText(QCborStreamReader &reader)
{
    QString text;
    auto chunk = reader.readString();
    while (chunk.status == QCborStreamReader::Ok) {
        text += chunk.data;
        chunk = reader.readString();
    }
    if (chunk.status == QCborStreamReader::Error)
        return std::nullopt;
    return text;
}

// A key of the top-level map when it is short text, which "id" and "op" are; other keys are
// skipped whole. Empty otherwise.
QString readShortKey(QCborStreamReader &reader)
{
    if (!reader.isString() || !reader.isLengthKnown() || reader.length() > 8) {
        reader.next();
        return {};
    }
    return readText(reader).value_or(QString());
}

} // namespace

FrameHead readFrameHead(const QByteArray &frame)
{
    QCborStreamReader reader(frame);
    if (!reader.isMap())
        malformed(reader.lastError() == QCborError::NoError ? QStringLiteral("a frame must be a map")
                                                           : QStringLiteral("not CBOR"));
    reader.enterContainer();
    FrameHead head;
    bool seenId = false;
    bool seenOp = false;
    while (!(seenId && seenOp) && reader.lastError() == QCborError::NoError && reader.hasNext()) {
        const QString key = readShortKey(reader);
        if (reader.lastError() != QCborError::NoError || !reader.hasNext())
            break;
        if (key == QLatin1String("id") && !seenId) {
            seenId = true;
            // As a signed 64-bit integer, like every integer of the protocol.
            if (reader.isUnsignedInteger() && reader.toUnsignedInteger() <= quint64(std::numeric_limits<qint64>::max()))
                head.id = reader.toUnsignedInteger();
            reader.next();
        } else if (key == QLatin1String("op") && !seenOp) {
            seenOp = true;
            if (reader.isString()) {
                head.op = readText(reader);
                continue;
            }
            reader.next();
        } else {
            reader.next();
        }
    }
    if (reader.lastError() != QCborError::NoError && !(seenId && seenOp))
        malformed(QStringLiteral("not CBOR (%1)").arg(reader.lastError().toString()));
    return head;
}

} // namespace server::net
