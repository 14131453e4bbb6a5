/*
 * Walks the CBOR map of one frame just far enough to find its request id and operation name,
 * without decoding the other values. The walk ends as soon as both keys have been seen, so
 * whatever follows them is not checked here. A frame that breaks before that point throws a store
 * error, while a map that ends without one of the keys returns a head with that field at its
 * default.
 */
#include "frame_head.h"

#include "platform/docdb/cloud_error.h"
#include "platform/docdb/wire/cbor_reader.h"

#include <limits>

namespace server::net {

namespace {

using docdb::wire::CborReader;

// "id" and "op", in one piece or in chunks; longer keys are skipped unread.
constexpr quint64 maxKeyBytes = 16;

[[noreturn]] void malformed(const QString &what)
{
    throw docdb::CloudError::store(docdb::codes::invalidArgument, QStringLiteral("Malformed frame: %1.").arg(what));
}

} // namespace

FrameHead readFrameHead(const QByteArray &frame)
{
    CborReader walk(frame);
    CborReader::Head map;
    if (!walk.head(map))
        malformed(QStringLiteral("not CBOR"));
    if (map.major != CborReader::Map)
        malformed(QStringLiteral("a frame must be a map"));
    FrameHead head;
    bool seenId = false;
    bool seenOp = false;
    for (quint64 entry = 0; !(seenId && seenOp) && walk.ok(); ++entry) {
        // An indefinite map ends at its break byte, a definite one after map.value entries; an
        // empty map returns a default head at once.
        if (map.indefinite ? walk.atBreak() : entry == map.value)
            return head;
        const std::optional<QByteArray> key = walk.shortText(maxKeyBytes);
        if (!walk.ok())
            break;
        if (key == "id" && !seenId) {
            seenId = true;
            const uchar *value = walk.position();
            CborReader::Head id;
            if (!walk.head(id))
                break;
            // As a signed 64-bit integer, like every integer of the protocol.
            if (id.major == CborReader::Unsigned && id.value <= quint64(std::numeric_limits<qint64>::max())) {
                head.id = id.value;
            } else if (id.major != CborReader::Unsigned && id.major != CborReader::Negative && id.major != CborReader::Simple) {
                // Only the item's head has been consumed. A string, array, map or tag given as id
                // is skipped whole from its start, or the next key would be read from inside it.
                walk.rewind(value);
                walk.skip();
            }
        } else if (key == "op" && !seenOp) {
            seenOp = true;
            if (const auto op = walk.shortText(std::numeric_limits<quint64>::max()))
                head.op = QString::fromUtf8(*op);
        } else {
            // Also takes a repeated id or op: the first one wins.
            walk.skip();
        }
    }
    if (!walk.ok())
        malformed(QStringLiteral("not CBOR"));
    return head;
}

} // namespace server::net
