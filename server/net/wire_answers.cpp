#include "wire_answers.h"

#include "platform/docdb/wire/wire_codec.h"

#include <QtEndian>

#include <bit>

namespace server::net {

namespace wire = docdb::wire;

namespace {

void appendText(QByteArray &out, QLatin1StringView text)
{
    appendCborHead(out, CborMajor::Text, quint64(text.size()));
    out.append(text.data(), text.size());
}

void appendValue(QByteArray &out, const docdb::Value &value);

// A double's 8 bytes as they are, NaN payloads included, as the answers have always carried them.
void appendDouble(QByteArray &out, double value)
{
    const auto big = qToBigEndian(std::bit_cast<quint64>(value));
    out.append(char(0xfb));
    out.append(reinterpret_cast<const char *>(&big), sizeof big);
}

void appendArray(QByteArray &out, const docdb::Array &items)
{
    appendCborHead(out, CborMajor::Array, quint64(items.size()));
    for (const docdb::Value &item : items)
        appendValue(out, item);
}

void appendMap(QByteArray &out, const docdb::Map &map)
{
    appendCborHead(out, CborMajor::Map, quint64(map.size()));
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        wire::appendText(out, it.key());
        appendValue(out, it.value());
    }
}

// As wire::encodeValue encodes it, written straight into bytes; the codec's own writer for
// the rest, which writes the same.
void appendValue(QByteArray &out, const docdb::Value &value)
{
    using Type = docdb::Value::Type;
    switch (value.type()) {
    case Type::Double: appendDouble(out, value.toDouble()); return;
    case Type::Array: appendArray(out, *value.asArray()); return;
    case Type::Map: appendMap(out, *value.asMap()); return;
    case Type::ArrayUnion:
        appendCborHead(out, CborMajor::Tag, wire::tags::arrayUnion);
        appendArray(out, value.asArrayUnion()->elements);
        return;
    case Type::Increment:
        if (const double *by = std::get_if<double>(&value.asIncrement()->by)) {
            appendCborHead(out, CborMajor::Tag, wire::tags::increment);
            appendDouble(out, *by);
            return;
        }
        break;
    default: break;
    }
    wire::appendValue(out, value);
}

void appendStoredDocument(QByteArray &out, const StoredDocument &document)
{
    appendCborHead(out, CborMajor::Map, document.data ? 3 : 2);
    wire::appendText(out, u"path");
    wire::appendText(out, document.path);
    wire::appendText(out, u"rev");
    wire::appendValue(out, docdb::Value(document.revision));
    if (document.data) {
        wire::appendText(out, u"data");
        appendMap(out, *document.data);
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
    appendText(out, QLatin1StringView("path"));
    appendCborHead(out, CborMajor::Text, quint64(path.size()));
    out += path;
    appendText(out, QLatin1StringView("rev"));
    appendCborHead(out, CborMajor::Unsigned, quint64(document.revision));
    appendText(out, QLatin1StringView("data"));
    qsizetype copied = 0;
    for (const SentData::Stamp &stamp : sent.stamps) {
        out.append(sent.cbor.constData() + copied, stamp.offset - copied);
        appendValue(out, *document.data->constFind(stamp.field));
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

QByteArray cborMap(std::initializer_list<std::pair<QLatin1StringView, QByteArray>> entries, QByteArray prefix)
{
    qsizetype size = prefix.size() + 9;
    for (const auto &[key, value] : entries)
        size += key.size() + value.size() + 9;
    QByteArray out = std::move(prefix);
    out.reserve(size);
    appendCborHead(out, CborMajor::Map, quint64(entries.size()));
    for (const auto &[key, value] : entries) {
        appendText(out, key);
        out += value;
    }
    return out;
}

QByteArray cborOf(const docdb::Value &value)
{
    QByteArray bytes;
    appendValue(bytes, value);
    return bytes;
}

void appendCborHead(QByteArray &out, CborMajor major, quint64 count)
{
    wire::appendHead(out, quint8(major), count);
}

} // namespace server::net
