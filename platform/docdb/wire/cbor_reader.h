#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtEndian>

#include <optional>

namespace docdb::wire {

// Walks CBOR items over a frame's bytes without decoding them: a document of a commit is
// stepped over in a few microseconds. Any damage ends the walk (ok() false).
class CborReader {
public:
    enum Major : quint8 { Unsigned = 0, Negative = 1, Bytes = 2, Text = 3, Array = 4, Map = 5, Tag = 6, Simple = 7 };
    // The encoders only write definite lengths: a reader that takes nothing else tells a
    // frame they wrote from one that needs the whole decoder.
    enum class Lengths : quint8 { any, definiteOnly };
    // Deeper than any frame the protocol allows: a bound on the walk's recursion.
    static constexpr int maxSkippedNesting = 1024;

    explicit CborReader(QByteArrayView bytes, Lengths lengths = Lengths::any, int maxNesting = maxSkippedNesting)
        : m_begin(reinterpret_cast<const uchar *>(bytes.data())), m_at(m_begin), m_end(m_begin + bytes.size()),
          m_maxNesting(maxNesting), m_lengths(lengths)
    {
    }

    bool ok() const { return m_ok; }
    const uchar *position() const { return m_at; }
    void rewind(const uchar *position) { m_at = position; }
    // The position as an index into the bytes.
    qsizetype offset() const { return m_at - m_begin; }
    bool atEnd() const { return m_at >= m_end; }
    qsizetype remaining() const { return m_end - m_at; }
    bool atBreak() const { return m_at < m_end && *m_at == 0xff; }
    void takeBreak() { ++m_at; }

    struct Head {
        quint8 major = 0;
        quint8 info = 0;   // the low 5 bits of the first byte
        quint8 size = 0;   // of the head itself, in bytes
        quint64 value = 0; // the integer, the length of a string, array or map, a float's bits
        bool indefinite = false;
    };

    // The head of the next item; false (and not ok) when damaged.
    bool head(Head &out)
    {
        if (!m_ok || m_at >= m_end)
            return fail();
        const quint8 initial = *m_at++;
        out.major = initial >> 5;
        const quint8 info = initial & 0x1f;
        out.info = info;
        out.indefinite = false;
        out.size = 1;
        if (info < 24) {
            out.value = info;
        } else if (info <= 27) {
            const qsizetype size = qsizetype(1) << (info - 24);
            if (m_end - m_at < size)
                return fail();
            switch (size) {
            case 1: out.value = m_at[0]; break;
            case 2: out.value = qFromBigEndian<quint16>(m_at); break;
            case 4: out.value = qFromBigEndian<quint32>(m_at); break;
            default: out.value = qFromBigEndian<quint64>(m_at); break;
            }
            m_at += size;
            out.size = quint8(1 + size);
        } else if (info == 31 && out.major >= Bytes && out.major <= Map && m_lengths == Lengths::any) {
            out.indefinite = true;
        } else {
            return fail();
        }
        return true;
    }

    // Steps over one whole item.
    bool skip(int depth = 0)
    {
        Head item;
        if (depth > m_maxNesting || !head(item))
            return fail();
        switch (item.major) {
        case Unsigned:
        case Negative:
        case Simple:
            return true;
        case Bytes:
        case Text:
            return item.indefinite ? skipChunks(item.major) : skipBytes(item.value);
        case Tag:
            return skip(depth + 1);
        case Array:
        case Map: {
            if (item.indefinite) {
                while (m_ok && !atBreak()) {
                    if (!skip(depth + 1) || (item.major == Map && !skip(depth + 1)))
                        return fail();
                }
                if (!m_ok || atEnd())
                    return fail();
                takeBreak();
                return true;
            }
            // Every item takes at least one byte: a count beyond the bytes left is damage.
            const quint64 items = item.major == Map ? item.value * 2 : item.value;
            if (item.value > quint64(m_end - m_at) || items > quint64(m_end - m_at))
                return fail();
            for (quint64 i = 0; i < items; ++i) {
                if (!skip(depth + 1))
                    return false;
            }
            return true;
        }
        }
        return fail();
    }

    // The text of the next item when it is a string of at most `limit` bytes (nullopt
    // otherwise, the item then stepped over).
    std::optional<QByteArray> shortText(quint64 limit)
    {
        const uchar *start = m_at;
        Head item;
        if (!head(item))
            return std::nullopt;
        if (item.major != Text) {
            m_at = start;
            skip();
            return std::nullopt;
        }
        QByteArray text;
        if (!item.indefinite) {
            const uchar *bytes = m_at;
            if (!skipBytes(item.value))
                return std::nullopt;
            if (item.value > limit)
                return std::nullopt;
            return QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(item.value));
        }
        bool fits = true;
        while (m_ok && !atBreak()) {
            Head chunk;
            if (!head(chunk) || chunk.major != Text || chunk.indefinite) {
                fail();
                return std::nullopt;
            }
            const uchar *bytes = m_at;
            if (!skipBytes(chunk.value))
                return std::nullopt;
            fits = fits && quint64(text.size()) + chunk.value <= limit;
            if (fits)
                text.append(reinterpret_cast<const char *>(bytes), qsizetype(chunk.value));
        }
        if (!m_ok || atEnd()) {
            fail();
            return std::nullopt;
        }
        takeBreak();
        if (!fits)
            return std::nullopt;
        return text;
    }

    // The next `size` bytes (the content of a string whose head was read); nullptr when the
    // frame ends before.
    const uchar *take(quint64 size)
    {
        const uchar *start = m_at;
        return skipBytes(size) ? start : nullptr;
    }

    bool fail()
    {
        m_ok = false;
        return false;
    }

private:
    bool skipBytes(quint64 size)
    {
        if (size > quint64(m_end - m_at))
            return fail();
        m_at += size;
        return true;
    }
    bool skipChunks(quint8 major)
    {
        while (m_ok && !atBreak()) {
            Head chunk;
            if (!head(chunk) || chunk.major != major || chunk.indefinite || !skipBytes(chunk.value))
                return fail();
        }
        if (!m_ok || atEnd())
            return fail();
        takeBreak();
        return true;
    }

    const uchar *m_begin;
    const uchar *m_at;
    const uchar *m_end;
    int m_maxNesting;
    Lengths m_lengths;
    bool m_ok = true;
};

// Offsets into CBOR as the encoders write it (definite lengths only), for readers that pick a
// few fields out of a large frame and hand the rest on as bytes. Anything else (an indefinite
// length, cut bytes, deep nesting) reads as irregular: -1 or nothing, and the caller falls
// back to a full decoder.
namespace cbor {

// Shallower than the server's bound: past it the full decoder judges.
inline constexpr int maxPlainNesting = 256;

inline CborReader plainReader(QByteArrayView bytes, qsizetype pos)
{
    CborReader in(bytes, CborReader::Lengths::definiteOnly, maxPlainNesting);
    in.rewind(in.position() + pos);
    return in;
}

inline std::optional<CborReader::Head> head(QByteArrayView bytes, qsizetype pos)
{
    if (pos < 0 || pos >= bytes.size())
        return std::nullopt;
    CborReader in = plainReader(bytes, pos);
    CborReader::Head h;
    if (!in.head(h))
        return std::nullopt;
    return h;
}

// Where the item at pos ends, with all it holds; -1 when irregular.
inline qsizetype end(QByteArrayView bytes, qsizetype pos)
{
    if (pos < 0 || pos >= bytes.size())
        return -1;
    CborReader in = plainReader(bytes, pos);
    return in.skip() ? in.offset() : -1;
}

// The UTF-8 bytes of a text string at pos; nothing when it is another item.
inline std::optional<QByteArrayView> text(QByteArrayView bytes, qsizetype pos)
{
    if (pos < 0 || pos >= bytes.size())
        return std::nullopt;
    CborReader in = plainReader(bytes, pos);
    CborReader::Head h;
    if (!in.head(h) || h.major != CborReader::Text || h.value > quint64(in.remaining()))
        return std::nullopt;
    return bytes.sliced(in.offset(), qsizetype(h.value));
}

// Calls visit(key, valueBegin) for each entry of the map at pos, keys as UTF-8; visit gives
// back where the value ends (-1: irregular), reading into it or stepping over it with end(),
// so that each byte is gone through once. The position after the map, or -1 when irregular
// (a key that is not text included).
template <typename Visit>
qsizetype forEachEntry(QByteArrayView bytes, qsizetype pos, Visit visit)
{
    const std::optional<CborReader::Head> h = head(bytes, pos);
    if (!h || h->major != CborReader::Map || h->value > quint64(bytes.size() - pos))
        return -1;
    qsizetype at = pos + h->size;
    for (quint64 i = 0; i < h->value; ++i) {
        const std::optional<QByteArrayView> key = text(bytes, at);
        if (!key)
            return -1;
        at = visit(*key, qsizetype(key->data() - bytes.data()) + key->size());
        if (at < 0)
            return -1;
    }
    return at;
}

} // namespace cbor

} // namespace docdb::wire
