#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// Steps through CBOR bytes as the encoders write them (definite lengths only) without
// building any value: the link routes a frame, and reads the few fields of a commit's
// answer, without going through the whole order session it carries. Anything else (an
// indefinite length, cut bytes, deep nesting) reads as irregular, and the caller falls back
// to a full decoder.
namespace docdb::remote::skim {

enum Major : quint8 { unsignedInteger = 0, negativeInteger, byteString, textString, array, map, tag, simple };

struct Head {
    quint8 major = 0;
    quint64 argument = 0;
    qsizetype size = 0; // of the head itself
};

inline std::optional<Head> head(QByteArrayView bytes, qsizetype pos)
{
    if (pos < 0 || pos >= bytes.size())
        return std::nullopt;
    const quint8 initial = quint8(bytes[pos]);
    Head h;
    h.major = initial >> 5;
    const quint8 info = initial & 0x1f;
    if (info < 24) {
        h.argument = info;
        h.size = 1;
        return h;
    }
    if (info > 27)
        return std::nullopt; // indefinite length, break, or reserved
    const int length = 1 << (info - 24);
    if (bytes.size() - pos - 1 < length)
        return std::nullopt;
    for (int i = 1; i <= length; ++i)
        h.argument = (h.argument << 8) | quint8(bytes[pos + i]);
    h.size = 1 + length;
    return h;
}

// Where the item at pos ends, with all it holds; -1 when irregular.
inline qsizetype end(QByteArrayView bytes, qsizetype pos, int depth = 0)
{
    const std::optional<Head> h = head(bytes, pos);
    if (!h || depth > 256)
        return -1;
    qsizetype at = pos + h->size;
    switch (h->major) {
    case byteString:
    case textString:
        if (h->argument > quint64(bytes.size() - at))
            return -1;
        return at + qsizetype(h->argument);
    case array:
    case map: {
        const quint64 items = h->major == map ? 2 * h->argument : h->argument;
        if (h->argument > quint64(bytes.size() - at))
            return -1; // each item takes a byte at least
        for (quint64 i = 0; i < items && at >= 0; ++i)
            at = end(bytes, at, depth + 1);
        return at;
    }
    case tag: return end(bytes, at, depth + 1);
    default: return at;
    }
}

// The UTF-8 bytes of a text string at pos; nothing when it is another item.
inline std::optional<QByteArrayView> text(QByteArrayView bytes, qsizetype pos)
{
    const std::optional<Head> h = head(bytes, pos);
    if (!h || h->major != textString || h->argument > quint64(bytes.size() - pos - h->size))
        return std::nullopt;
    return bytes.sliced(pos + h->size, qsizetype(h->argument));
}

// Calls visit(key, valueBegin) for each entry of the map at pos, keys as UTF-8; visit gives
// back where the value ends (-1: irregular), reading into it or stepping over it with end(),
// so that each byte is gone through once. The position after the map, or -1 when irregular
// (a key that is not text included).
template <typename Visit>
qsizetype forEachEntry(QByteArrayView bytes, qsizetype pos, Visit visit)
{
    const std::optional<Head> h = head(bytes, pos);
    if (!h || h->major != map || h->argument > quint64(bytes.size() - pos))
        return -1;
    qsizetype at = pos + h->size;
    for (quint64 i = 0; i < h->argument; ++i) {
        const std::optional<QByteArrayView> key = text(bytes, at);
        if (!key)
            return -1;
        at = visit(*key, qsizetype(key->data() - bytes.data()) + key->size());
        if (at < 0)
            return -1;
    }
    return at;
}

} // namespace docdb::remote::skim
