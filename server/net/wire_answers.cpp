/*
 * Builds the CBOR of answers, either as Qt CBOR trees or as bytes written straight into a buffer.
 * A document that was just set can reuse the bytes received, with only its server timestamps
 * encoded anew; it takes the general encoding when the two do not match. The finished pieces can
 * be put under keys by cborMap and gathered in FrameParts, whose parts, in order, are the frame.
 */
#include "wire_answers.h"

#include "platform/docdb/wire/wire_codec.h"

namespace server::net {

namespace wire = docdb::wire;

namespace {

// The answers keep a NaN's payload, as they always have.
constexpr auto nans = wire::NaNs::asTheyAre;

void appendStoredDocument(QByteArray &out, const StoredDocument &document)
{
    // The head announces the number of pairs, so it must agree with the pairs written below: a
    // document without data has no "data" key at all, not a null one.
    appendCborHead(out, CborMajor::Map, document.data ? 3 : 2);
    wire::appendText(out, u"path");
    wire::appendText(out, document.path);
    wire::appendText(out, u"rev");
    wire::appendInteger(out, document.revision);
    if (document.data) {
        wire::appendText(out, u"data");
        wire::appendMap(out, *document.data, nans);
    }
}

} // namespace

QCborMap encodeStoredDocument(const StoredDocument &document)
{
    return wire::encodeDocument({document.path, document.revision, document.data});
}

QCborArray encodeStoredDocuments(const QList<StoredDocument> &documents)
{
    QCborArray array;
    for (const StoredDocument &document : documents)
        array.append(encodeStoredDocument(document));
    return array;
}

QByteArray storedDocumentCbor(const StoredDocument &document)
{
    QByteArray bytes;
    appendStoredDocument(bytes, document);
    return bytes;
}

void appendStoredDocumentCbor(QByteArray &out, const StoredDocument &document)
{
    appendStoredDocument(out, document);
}

QByteArray storedDocumentCbor(const StoredDocument &document, const SentData &sent)
{
    QByteArray bytes;
    appendStoredDocumentCbor(bytes, document, sent);
    return bytes;
}

void appendStoredDocumentCbor(QByteArray &out, const StoredDocument &document, const SentData &sent)
{
    // The sent bytes stand for the data only if it has as many fields as were sent, and the
    // revision is written below as an unsigned integer, which cannot hold a negative one.
    if (!document.data || document.data->size() != sent.fieldCount || document.revision < 0)
        return appendStoredDocument(out, document);
    // Each server timestamp checked before anything is written: the general form otherwise.
    for (const SentData::Stamp &stamp : sent.stamps) {
        if (!document.data->contains(stamp.field))
            return appendStoredDocument(out, document);
    }
    const QByteArray path = document.path.toUtf8();
    out.reserve(out.size() + sent.cbor.size() + path.size() + 64);
    appendCborHead(out, CborMajor::Map, 3);
    wire::appendLatin1(out, QLatin1StringView("path"));
    appendCborHead(out, CborMajor::Text, quint64(path.size()));
    out += path;
    wire::appendLatin1(out, QLatin1StringView("rev"));
    appendCborHead(out, CborMajor::Unsigned, quint64(document.revision));
    wire::appendLatin1(out, QLatin1StringView("data"));
    // Copies the stretches between timestamps, so the stamps must be in ascending order and not
    // overlap. With 100 bytes sent and a stamp at offset 40 of size 10: bytes 0 to 39 are copied,
    // the stored value is written, and `copied` becomes 50 for the rest.
    qsizetype copied = 0;
    for (const SentData::Stamp &stamp : sent.stamps) {
        out.append(sent.cbor.constData() + copied, stamp.offset - copied);
        wire::appendValue(out, *document.data->constFind(stamp.field), nans);
        copied = stamp.offset + stamp.size;
    }
    out.append(sent.cbor.constData() + copied, sent.cbor.size() - copied);
}

QByteArray storedDocumentsCbor(const QList<StoredDocument> &documents)
{
    QByteArray bytes;
    appendCborHead(bytes, CborMajor::Array, quint64(documents.size()));
    for (const StoredDocument &document : documents)
        appendStoredDocument(bytes, document);
    return bytes;
}

void FrameParts::append(QByteArray bytes)
{
    // Counted first, because `bytes` may be moved away below.
    m_size += bytes.size();
    // Joined only when both pieces are small: 10 KB after 10 KB makes one part of 20 KB, and 1 KB
    // after that starts a new part. An empty piece never becomes a part.
    if (!m_parts.isEmpty() && m_parts.last().size() < ownPartBytes && bytes.size() < ownPartBytes)
        m_parts.last() += bytes;
    else if (!bytes.isEmpty())
        m_parts.append(std::move(bytes));
}

void FrameParts::prepend(const QByteArray &head)
{
    m_size += head.size();
    if (!m_parts.isEmpty() && m_parts.first().size() < ownPartBytes)
        m_parts.first().prepend(head);
    else
        m_parts.prepend(head);
}

QByteArray cborMap(std::initializer_list<std::pair<QLatin1StringView, QByteArray>> entries, QByteArray prefix)
{
    // A CBOR head takes at most 9 bytes (one, then a 64-bit count): one for the map here, one for
    // each key below, so the buffer does not grow while it is filled.
    qsizetype size = prefix.size() + 9;
    for (const auto &[key, value] : entries)
        size += key.size() + value.size() + 9;
    QByteArray out = std::move(prefix);
    out.reserve(size);
    appendCborHead(out, CborMajor::Map, quint64(entries.size()));
    for (const auto &[key, value] : entries) {
        wire::appendLatin1(out, key);
        // Copied unchecked: each value must be exactly one complete CBOR item, or the pairs no
        // longer match the head.
        out += value;
    }
    return out;
}

QByteArray cborOf(const docdb::Value &value)
{
    QByteArray bytes;
    wire::appendValue(bytes, value, nans);
    return bytes;
}

void appendCborHead(QByteArray &out, CborMajor major, quint64 count)
{
    wire::appendHead(out, quint8(major), count);
}

} // namespace server::net
