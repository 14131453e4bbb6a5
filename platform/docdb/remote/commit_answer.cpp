#include "commit_answer.h"

#include "cbor_skim.h"

#include <QCborArray>
#include <QCborMap>

#include <limits>
#include <optional>

namespace docdb::remote {

namespace {

// Integers, booleans and null, read from their head alone: what fromCbor would give.
std::optional<QCborValue> plainScalar(const skim::Head &head)
{
    constexpr quint64 largestInteger = quint64(std::numeric_limits<qint64>::max());
    switch (head.major) {
    case skim::unsignedInteger:
        if (head.argument <= largestInteger)
            return QCborValue(qint64(head.argument));
        break;
    case skim::negativeInteger:
        if (head.argument <= largestInteger)
            return QCborValue(-1 - qint64(head.argument));
        break;
    case skim::simple:
        if (head.size == 1 && head.argument == 20)
            return QCborValue(false);
        if (head.size == 1 && head.argument == 21)
            return QCborValue(true);
        if (head.size == 1 && head.argument == 22)
            return QCborValue(nullptr);
        break;
    default: break;
    }
    return std::nullopt;
}

// A text in valid UTF-8, or a store timestamp (its tag over a plain integer), read without
// a stream reader: what fromCbor would give. Where it ends (-1: irregular), or nothing.
std::optional<std::pair<QCborValue, qsizetype>> plainTextOrTimestamp(const QByteArray &frame, qsizetype begin,
                                                                     const skim::Head &head)
{
    if (head.major == skim::textString) {
        const std::optional<QByteArrayView> text = skim::text(frame, begin);
        if (!text)
            return std::nullopt;
        // Not UTF-8: the frame is irregular, and the whole decoder refuses it.
        if (!QUtf8StringView(*text).isValidUtf8())
            return std::pair{QCborValue(), qsizetype(-1)};
        return std::pair{QCborValue(QString::fromUtf8(*text)), begin + head.size + text->size()};
    }
    if (head.major == skim::tag && head.argument == wire::tags::timestamp) {
        const qsizetype at = begin + head.size;
        const std::optional<skim::Head> inner = skim::head(frame, at);
        std::optional<QCborValue> micros = inner ? plainScalar(*inner) : std::nullopt;
        if (!micros || !micros->isInteger())
            return std::nullopt;
        return std::pair{QCborValue(QCborTag(head.argument), *micros), at + inner->size};
    }
    return std::nullopt;
}

// The first value under a key wins, as a map lookup finds it. Where the value ends.
qsizetype keepFirst(QCborValue &kept, bool &seen, const QByteArray &frame, qsizetype begin)
{
    const std::optional<skim::Head> head = skim::head(frame, begin);
    std::optional<QCborValue> scalar = head ? plainScalar(*head) : std::nullopt;
    if (head && !scalar) {
        if (auto read = plainTextOrTimestamp(frame, begin, *head)) {
            if (!seen)
                kept = std::move(read->first);
            seen = true;
            return read->second;
        }
    }
    const qsizetype end = scalar ? begin + head->size : skim::end(frame, begin);
    if (seen || end < 0)
        return end;
    seen = true;
    kept = scalar ? std::move(*scalar) : QCborValue::fromCbor(frame.mid(begin, end - begin));
    return end;
}

// Where the document ends; -1 when irregular.
qsizetype readDocument(const QByteArray &frame, qsizetype begin, CommitAnswer::Document &document)
{
    const std::optional<skim::Head> head = skim::head(frame, begin);
    qsizetype end = -1;
    if (!head || head->major != skim::map) {
        end = skim::end(frame, begin); // not a document: refused when decoded
    } else {
        bool pathSeen = false;
        bool revisionSeen = false;
        bool dataSeen = false;
        QCborValue path;
        end = skim::forEachEntry(frame, begin, [&](QByteArrayView key, qsizetype value) {
            if (key == "path")
                return keepFirst(path, pathSeen, frame, value);
            if (key == "rev")
                return keepFirst(document.revision, revisionSeen, frame, value);
            if (key == "data" && !dataSeen) {
                dataSeen = true;
                const std::optional<skim::Head> data = skim::head(frame, value);
                document.dataIsMap = data && data->major == skim::map;
            }
            return skim::end(frame, value);
        });
        document.path = path.toString();
    }
    if (end >= 0)
        document.cbor = frame.mid(begin, end - begin);
    return end;
}

} // namespace

// One pass over the bytes: the documents' data is stepped over once, never built.
CommitAnswer CommitAnswer::read(const QByteArray &frame)
{
    CommitAnswer answer;
    bool okSeen = false;
    bool appliedSeen = false;
    bool againSeen = false;
    bool seqSeen = false;
    bool timeSeen = false;
    bool documentsSeen = false;
    const auto readDocuments = [&](qsizetype value) -> qsizetype {
        const std::optional<skim::Head> docs = skim::head(frame, value);
        if (!docs || docs->major != skim::array)
            return skim::end(frame, value);
        answer.m_documentsIsArray = true;
        if (docs->argument > quint64(frame.size() - value))
            return -1;
        qsizetype at = value + docs->size;
        for (quint64 i = 0; i < docs->argument && at >= 0; ++i) {
            Document document;
            at = readDocument(frame, at, document);
            answer.m_documents.append(std::move(document));
        }
        return at;
    };
    const auto readOk = [&](qsizetype value) -> qsizetype {
        const std::optional<skim::Head> ok = skim::head(frame, value);
        if (!ok || ok->major != skim::map)
            return skim::end(frame, value); // read as an empty answer
        return skim::forEachEntry(frame, value, [&](QByteArrayView key, qsizetype field) {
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
            return skim::end(frame, field);
        });
    };
    const qsizetype end = skim::forEachEntry(frame, 0, [&](QByteArrayView key, qsizetype value) {
        if (key != "ok" || okSeen)
            return skim::end(frame, value);
        okSeen = true;
        return readOk(value);
    });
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
    const QCborMap ok = whole.toMap().value(QStringLiteral("ok")).toMap();
    CommitAnswer answer;
    answer.m_applied = ok.value(QStringLiteral("applied"));
    answer.m_again = ok.value(QStringLiteral("again"));
    answer.m_seq = ok.value(QStringLiteral("seq"));
    answer.m_time = ok.value(QStringLiteral("time"));
    const QCborValue docs = ok.value(QStringLiteral("docs"));
    answer.m_documentsIsArray = docs.isArray();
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
    for (const Document &document : m_documents)
        documents.append(decode(document));
    return documents;
}

} // namespace docdb::remote
