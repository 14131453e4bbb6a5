#include "wire_answers.h"

#include "platform/docdb/wire/wire_codec.h"

#include <QCborStreamWriter>
#include <QtEndian>

namespace server::net {

namespace wire = docdb::wire;

namespace {

void writeValue(QCborStreamWriter &out, const docdb::Value &value);

void writeMap(QCborStreamWriter &out, const docdb::Map &map)
{
    out.startMap(quint64(map.size()));
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        out.append(it.key());
        writeValue(out, it.value());
    }
    out.endMap();
}

void writeArray(QCborStreamWriter &out, const docdb::Array &items)
{
    out.startArray(quint64(items.size()));
    for (const docdb::Value &item : items)
        writeValue(out, item);
    out.endArray();
}

// As wire::encodeValue encodes it.
void writeValue(QCborStreamWriter &out, const docdb::Value &value)
{
    using Type = docdb::Value::Type;
    switch (value.type()) {
    case Type::Null: out.append(nullptr); return;
    case Type::Bool: out.append(value.toBool()); return;
    case Type::Integer: out.append(value.toInteger()); return;
    case Type::Double: out.append(value.toDouble()); return;
    case Type::Timestamp:
        out.append(QCborTag(wire::tags::timestamp));
        out.append(value.toTimestamp().micros);
        return;
    case Type::String: out.append(value.toString()); return;
    case Type::Bytes: out.append(value.toBytes()); return;
    case Type::Array: writeArray(out, *value.asArray()); return;
    case Type::Map: writeMap(out, *value.asMap()); return;
    case Type::ServerTimestamp:
        out.append(QCborTag(wire::tags::serverTimestamp));
        out.append(nullptr);
        return;
    case Type::DeleteField:
        out.append(QCborTag(wire::tags::deleteField));
        out.append(nullptr);
        return;
    case Type::ArrayUnion:
        out.append(QCborTag(wire::tags::arrayUnion));
        writeArray(out, value.asArrayUnion()->elements);
        return;
    case Type::Increment: {
        out.append(QCborTag(wire::tags::increment));
        const auto &by = value.asIncrement()->by;
        if (const qint64 *integer = std::get_if<qint64>(&by))
            out.append(*integer);
        else
            out.append(std::get<double>(by));
        return;
    }
    }
    out.append(nullptr);
}

void writeStoredDocument(QCborStreamWriter &out, const StoredDocument &document)
{
    out.startMap(document.data ? 3 : 2);
    out.append(QLatin1StringView("path"));
    out.append(document.path);
    out.append(QLatin1StringView("rev"));
    out.append(document.revision);
    if (document.data) {
        out.append(QLatin1StringView("data"));
        writeMap(out, *document.data);
    }
    out.endMap();
}

void appendText(QByteArray &out, QLatin1StringView text)
{
    appendCborHead(out, CborMajor::Text, quint64(text.size()));
    out.append(text.data(), text.size());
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
    QCborStreamWriter out(&bytes);
    writeStoredDocument(out, document);
    return bytes;
}

QByteArray storedDocumentCbor(const StoredDocument &document, const SentData &sent)
{
    if (!document.data || document.data->size() != sent.fieldCount || document.revision < 0)
        return storedDocumentCbor(document);
    const QByteArray path = document.path.toUtf8();
    QByteArray bytes;
    bytes.reserve(sent.cbor.size() + path.size() + 64);
    appendCborHead(bytes, CborMajor::Map, 3);
    appendText(bytes, QLatin1StringView("path"));
    appendCborHead(bytes, CborMajor::Text, quint64(path.size()));
    bytes += path;
    appendText(bytes, QLatin1StringView("rev"));
    appendCborHead(bytes, CborMajor::Unsigned, quint64(document.revision));
    appendText(bytes, QLatin1StringView("data"));
    qsizetype copied = 0;
    for (const SentData::Stamp &stamp : sent.stamps) {
        const auto stored = document.data->constFind(stamp.field);
        if (stored == document.data->cend())
            return storedDocumentCbor(document);
        bytes.append(sent.cbor.constData() + copied, stamp.offset - copied);
        QByteArray value;
        {
            QCborStreamWriter out(&value);
            writeValue(out, *stored);
        }
        bytes += value;
        copied = stamp.offset + stamp.size;
    }
    bytes.append(sent.cbor.constData() + copied, sent.cbor.size() - copied);
    return bytes;
}

QByteArray storedDocumentsCbor(const QList<StoredDocument> &documents)
{
    QByteArray bytes;
    QCborStreamWriter out(&bytes);
    out.startArray(quint64(documents.size()));
    for (const StoredDocument &document : documents)
        writeStoredDocument(out, document);
    out.endArray();
    return bytes;
}

QByteArray cborMap(std::initializer_list<std::pair<QLatin1StringView, QByteArray>> entries)
{
    qsizetype size = 9;
    for (const auto &[key, value] : entries)
        size += key.size() + value.size() + 9;
    QByteArray out;
    out.reserve(size);
    appendCborHead(out, CborMajor::Map, quint64(entries.size()));
    for (const auto &[key, value] : entries) {
        appendText(out, key);
        out += value;
    }
    return out;
}

void appendCborHead(QByteArray &out, CborMajor major, quint64 count)
{
    const auto type = char(quint8(major) << 5);
    const auto appendBigEndian = [&out](auto value) {
        const auto big = qToBigEndian(value);
        out.append(reinterpret_cast<const char *>(&big), sizeof big);
    };
    if (count < 24) {
        out.append(char(type | char(count)));
    } else if (count <= 0xff) {
        out.append(char(type | 24));
        out.append(char(count));
    } else if (count <= 0xffff) {
        out.append(char(type | 25));
        appendBigEndian(quint16(count));
    } else if (count <= 0xffffffffu) {
        out.append(char(type | 26));
        appendBigEndian(quint32(count));
    } else {
        out.append(char(type | 27));
        appendBigEndian(count);
    }
}

} // namespace server::net
