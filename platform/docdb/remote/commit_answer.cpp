/*
 * Reads a commit's CBOR answer without building the documents in it. One pass over the frame keeps
 * the few fields under "ok" and cuts out each document's bytes, which decode() and decodeAll()
 * turn into documents later. The helpers hand back the position where a value ends, or -1 when the
 * bytes are irregular, and the next read starts from there. When the pass does not end exactly at
 * the end of the frame, its result is dropped and readWhole() parses the frame as a tree, throwing
 * if that fails too.
 */
#include "commit_answer.h"

#include "platform/docdb/wire/cbor_reader.h"

#include <QCborArray>
#include <QCborMap>

#include <limits>
#include <optional>

namespace docdb::remote {

namespace {

namespace cbor = wire::cbor;
using Head = wire::CborReader::Head;
using Major = wire::CborReader::Major;

// Integers, booleans and null, read from their head alone: what fromCbor would give.
std::optional<QCborValue> plainScalar(const Head &head)
{
    // CBOR integers reach beyond qint64 on both sides; those yield nothing here and are left to
    // fromCbor.
    constexpr quint64 largestInteger = quint64(std::numeric_limits<qint64>::max());
    switch (head.major) {
    case Major::Unsigned:
        if (head.value <= largestInteger)
            return QCborValue(qint64(head.value));
        break;
    case Major::Negative:
        // CBOR stores a negative number n as -1 - n: a head value of 0 means -1, and the largest
        // one let through gives the smallest qint64 without overflow.
        if (head.value <= largestInteger)
            return QCborValue(-1 - qint64(head.value));
        break;
    case Major::Simple:
        // Floats share this major type and carry their bits as the head's value, so a half float
        // with the bits 20 differs from false only in the size of its head.
        if (head.size == 1 && head.value == 20)
            return QCborValue(false);
        if (head.size == 1 && head.value == 21)
            return QCborValue(true);
        if (head.size == 1 && head.value == 22)
            return QCborValue(nullptr);
        break;
    default: break;
    }
    // Nothing means "not a plain scalar", not an error: the caller tries the next way.
    return std::nullopt;
}

// A text in valid UTF-8, or a store timestamp (its tag over a plain integer), read without
// a stream reader: what fromCbor would give. Where it ends (-1: irregular), or nothing.
std::optional<std::pair<QCborValue, qsizetype>> plainTextOrTimestamp(const QByteArray &frame, qsizetype begin,
                                                                     const Head &head)
{
    if (head.major == Major::Text) {
        const std::optional<QByteArrayView> text = cbor::text(frame, begin);
        if (!text)
            return std::nullopt;
        // Not UTF-8: the frame is irregular, and the whole decoder refuses it.
        if (!QUtf8StringView(*text).isValidUtf8())
            return std::pair{QCborValue(), qsizetype(-1)};
        return std::pair{QCborValue(QString::fromUtf8(*text)), begin + head.size + text->size()};
    }
    if (head.major == Major::Tag && head.value == wire::tags::timestamp) {
        // The tag's head is followed directly by the integer. With a 3-byte tag head at 10 and a
        // 9-byte integer, `at` is 13 and the value ends at 22.
        const qsizetype at = begin + head.size;
        const std::optional<Head> inner = cbor::head(frame, at);
        std::optional<QCborValue> micros = inner ? plainScalar(*inner) : std::nullopt;
        // A timestamp tag over anything but an integer is left to the general route in
        // keepFirst().
        if (!micros || !micros->isInteger())
            return std::nullopt;
        return std::pair{QCborValue(QCborTag(head.value), *micros), at + inner->size};
    }
    return std::nullopt;
}

// The first value under a key wins, as a map lookup finds it. Where the value ends.
qsizetype keepFirst(QCborValue &kept, bool &seen, const QByteArray &frame, qsizetype begin)
{
    // Tries the cheapest way first: a scalar from its head, then a text or timestamp, and only
    // then fromCbor on a copy of the value's bytes. A repeated key leaves `kept` alone, but its
    // value must still be stepped over, because the caller needs the end to find the next key.
    const std::optional<Head> head = cbor::head(frame, begin);
    std::optional<QCborValue> scalar = head ? plainScalar(*head) : std::nullopt;
    if (head && !scalar) {
        if (auto read = plainTextOrTimestamp(frame, begin, *head)) {
            if (!seen)
                kept = std::move(read->first);
            seen = true;
            // May be -1 for a text that is not UTF-8. `kept` has then been overwritten with an
            // empty value, which does not matter as the whole pass is dropped.
            return read->second;
        }
    }
    const qsizetype end = scalar ? begin + head->size : cbor::end(frame, begin);
    // An irregular value must not be marked as seen or cut out, since its length is unknown.
    if (seen || end < 0)
        return end;
    seen = true;
    kept = scalar ? std::move(*scalar) : QCborValue::fromCbor(frame.mid(begin, end - begin));
    return end;
}

// Where the document ends; -1 when irregular.
qsizetype readDocument(const QByteArray &frame, qsizetype begin, CommitAnswer::Document &document)
{
    // Only the path, the revision and whether "data" is a map are read now; the rest is stepped
    // over.
    const std::optional<Head> head = cbor::head(frame, begin);
    qsizetype end = -1;
    if (!head || head->major != Major::Map) {
        end = cbor::end(frame, begin); // not a document: refused when decoded
    } else {
        bool pathSeen = false;
        bool revisionSeen = false;
        bool dataSeen = false;
        QCborValue path;
        end = cbor::forEachEntry(frame, begin, [&](QByteArrayView key, qsizetype value) {
            if (key == "path")
                return keepFirst(path, pathSeen, frame, value);
            if (key == "rev")
                return keepFirst(document.revision, revisionSeen, frame, value);
            if (key == "data" && !dataSeen) {
                // Only the first "data" counts, as with keepFirst(). The value is not consumed
                // here: the cbor::end() below steps over it.
                dataSeen = true;
                const std::optional<Head> data = cbor::head(frame, value);
                document.dataIsMap = data && data->major == Major::Map;
            }
            return cbor::end(frame, value);
        });
        // A path that is missing or not a text becomes an empty string.
        document.path = path.toString();
    }
    // The slice includes the document's own head, so decode() can parse it alone: a document from
    // 5 to 45 gives 40 bytes.
    if (end >= 0)
        document.cbor = frame.mid(begin, end - begin);
    return end;
}

} // namespace

// One pass over the bytes: the documents' data is stepped over once, never built.
CommitAnswer CommitAnswer::read(const QByteArray &frame)
{
    CommitAnswer answer;
    // Separate flags are needed because a kept value may itself be null, which could not be told
    // from a key not met yet.
    bool okSeen = false;
    bool appliedSeen = false;
    bool againSeen = false;
    bool seqSeen = false;
    bool timeSeen = false;
    bool documentsSeen = false;
    const auto readDocuments = [&](qsizetype value) -> qsizetype {
        const std::optional<Head> docs = cbor::head(frame, value);
        if (!docs || docs->major != Major::Array)
            return cbor::end(frame, value);
        // Set for an empty array too, so that decodeAll() can tell "no documents" from an answer
        // without a list.
        answer.m_documentsIsArray = true;
        // Each item takes at least one byte, so a count above the bytes left cannot be true, and
        // the loop is not started.
        if (docs->value > quint64(frame.size() - value))
            return -1;
        qsizetype at = value + docs->size;
        // Each document starts where the last one ended. A failed one is still appended, but the
        // -1 ends the loop and the answer is not used.
        for (quint64 i = 0; i < docs->value && at >= 0; ++i) {
            Document document;
            at = readDocument(frame, at, document);
            answer.m_documents.append(std::move(document));
        }
        return at;
    };
    const auto readOk = [&](qsizetype value) -> qsizetype {
        const std::optional<Head> ok = cbor::head(frame, value);
        if (!ok || ok->major != Major::Map)
            return cbor::end(frame, value); // read as an empty answer
        return cbor::forEachEntry(frame, value, [&](QByteArrayView key, qsizetype field) {
            if (key == "applied")
                return keepFirst(answer.m_applied, appliedSeen, frame, field);
            if (key == "again")
                return keepFirst(answer.m_again, againSeen, frame, field);
            if (key == "seq")
                return keepFirst(answer.m_seq, seqSeen, frame, field);
            if (key == "time")
                return keepFirst(answer.m_time, timeSeen, frame, field);
            if (key == "docs" && !documentsSeen) {
                documentsSeen = true;
                return readDocuments(field);
            }
            return cbor::end(frame, field);
        });
    };
    // Keys beside the first "ok" are stepped over, so extra ones do no harm.
    const qsizetype end = cbor::forEachEntry(frame, 0, [&](QByteArrayView key, qsizetype value) {
        if (key != "ok" || okSeen)
            return cbor::end(frame, value);
        okSeen = true;
        return readOk(value);
    });
    // Covers both -1 and bytes left after the map: a map ending at 118 in a frame of 120 bytes
    // also goes to readWhole().
    if (end != frame.size())
        return readWhole(frame);
    return answer;
}

// Bytes the skimming reader does not take (indefinite lengths ...): read as a whole tree.
CommitAnswer CommitAnswer::readWhole(const QByteArray &frame)
{
    QCborParserError error;
    const QCborValue whole = QCborValue::fromCbor(frame, &error);
    if (error.error != QCborError::NoError || !whole.isMap())
        throw CloudError::store(codes::invalidArgument, QStringLiteral("Malformed commit answer: not a CBOR map."));
    // A missing "ok", or one that is not a map, becomes an empty map here, so the fields below
    // come out undefined instead of raising an error.
    const QCborMap ok = whole.toMap().value(QStringLiteral("ok")).toMap();
    CommitAnswer answer;
    answer.m_applied = ok.value(QStringLiteral("applied"));
    answer.m_again = ok.value(QStringLiteral("again"));
    answer.m_seq = ok.value(QStringLiteral("seq"));
    answer.m_time = ok.value(QStringLiteral("time"));
    const QCborValue docs = ok.value(QStringLiteral("docs"));
    answer.m_documentsIsArray = docs.isArray();
    // An item that is not a map still gets an entry, with an empty path, and is left for decode()
    // to judge. toCbor() encodes the item anew, so these bytes may differ from those in the frame,
    // but decode() can treat both kinds alike.
    for (const QCborValue &item : docs.toArray()) {
        const QCborMap fields = item.toMap();
        answer.m_documents.append(Document{fields.value(QStringLiteral("path")).toString(), fields.value(QStringLiteral("rev")),
                                           fields.value(QStringLiteral("data")).isMap(), item.toCbor()});
    }
    return answer;
}

wire::WireDocument CommitAnswer::decode(const Document &document) const
{
    // The bytes were stepped over, not checked: a text that is not UTF-8 shows only here.
    QCborParserError error;
    // Parses this document alone, so a caller wanting one document does not pay for the others.
    const QCborValue cbor = QCborValue::fromCbor(document.cbor, &error);
    if (error.error != QCborError::NoError)
        throw CloudError::store(codes::invalidArgument, QStringLiteral("Malformed document in a commit answer."));
    return wire::decodeDocument(cbor);
}

QList<wire::WireDocument> CommitAnswer::decodeAll() const
{
    if (!m_documentsIsArray)
        return wire::decodeDocuments(QCborValue()); // throws as for any answer without documents
    QList<wire::WireDocument> documents;
    documents.reserve(m_documents.size());
    // Keeps the order of the answer. One malformed document throws, and no partial list is
    // returned.
    for (const Document &document : m_documents)
        documents.append(decode(document));
    return documents;
}

} // namespace docdb::remote
