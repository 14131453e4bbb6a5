/*
 * Walks the top-level map of a frame with a CborReader, keeping "id" and "op", noting a few other
 * keys and stepping over the remaining values undecoded. The reach decides both how far it goes
 * and how it fails. A whole read goes to the end of the map and reports trouble by returning early
 * with `regular` still false, while an envelope read stops at the second of the two keys and
 * throws on broken bytes.
 */
#include "frame_head.h"

#include "cbor_reader.h"
#include "malformed_frame.h"

#include <limits>

namespace docdb::wire {

namespace {

// "id" and "op", in one piece or in chunks; longer keys are skipped unread.
constexpr quint64 maxKeyBytes = 16;

} // namespace

FrameHead readFrameHead(QByteArrayView frame, FrameReach reach)
{
    const bool whole = reach == FrameReach::whole;
    CborReader in(frame, whole ? CborReader::Lengths::definiteOnly : CborReader::Lengths::any,
                  whole ? cbor::maxPlainNesting : CborReader::maxSkippedNesting);
    FrameHead head;
    CborReader::Head map;
    if (!in.head(map) || map.major != CborReader::Map) {
        if (whole)
            return head;
        malformed(in.ok() ? QStringLiteral("a frame must be a map") : QStringLiteral("not CBOR"));
    }
    bool seenId = false;
    bool seenOp = false;
    for (quint64 entry = 0; whole || !(seenId && seenOp); ++entry) {
        // A map of two entries has map.value 2: entries 0 and 1 are read, and the loop ends at
        // entry 2. An indefinite map ends at its break byte instead.
        if (map.indefinite ? in.atBreak() : entry == map.value) {
            head.regular = whole && in.atEnd();
            return head;
        }
        // A key that is not text makes a frame the encoders did not write.
        const uchar *keyAt = in.position();
        CborReader::Head keyHead;
        if (whole && (!in.head(keyHead) || keyHead.major != CborReader::Text))
            return head;
        // The check above consumed the key's head, and shortText needs to start from it.
        in.rewind(keyAt);
        const std::optional<QByteArray> key = in.shortText(maxKeyBytes);
        if (!in.ok())
            break;
        if (key == "id" && !seenId) {
            seenId = true;
            const uchar *value = in.position();
            CborReader::Head id;
            if (!in.head(id))
                break;
            // As a signed 64-bit integer, like every integer of the protocol.
            if (id.major == CborReader::Unsigned && id.value <= quint64(std::numeric_limits<qint64>::max())) {
                head.id = id.value;
            } else if (id.major != CborReader::Unsigned && id.major != CborReader::Negative && id.major != CborReader::Simple) {
                // Only the head of a text, array, map or tag has been read, so go back and let
                // skip() step over the complete item. Integers and simple values end with their
                // head.
                in.rewind(value);
                in.skip();
            }
        } else if (key == "op" && !seenOp) {
            seenOp = true;
            if (const auto op = in.shortText(std::numeric_limits<quint64>::max()))
                head.op = QString::fromUtf8(*op);
        } else {
            head.hasOk = head.hasOk || key == "ok";
            head.hasOther = head.hasOther || key == "push" || key == "error";
            in.skip();
        }
        if (!in.ok())
            break;
    }
    // A whole read that broke off falls through to the return, with `regular` unset.
    if (!in.ok() && !whole)
        malformed(QStringLiteral("not CBOR"));
    return head;
}

} // namespace docdb::wire
