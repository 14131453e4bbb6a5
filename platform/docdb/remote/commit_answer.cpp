#include "commit_answer.h"

#include "cbor_skim.h"

#include <QCborArray>
#include <QCborMap>

namespace docdb::remote {

namespace {

QCborValue valueAt(const QByteArray &frame, qsizetype begin, qsizetype end)
{
    return QCborValue::fromCbor(frame.mid(begin, end - begin));
}

// The first value under a key wins, as a map lookup finds it.
void keepFirst(QCborValue &kept, bool &seen, const QByteArray &frame, qsizetype begin, qsizetype end)
{
    if (seen)
        return;
    seen = true;
    kept = valueAt(frame, begin, end);
}

// False when irregular.
bool readDocument(const QByteArray &frame, qsizetype begin, qsizetype end, CommitAnswer::Document &document)
{
    document.cbor = frame.mid(begin, end - begin);
    const std::optional<skim::Head> head = skim::head(frame, begin);
    if (!head || head->major != skim::map)
        return true; // not a document: refused when decoded
    bool pathSeen = false;
    bool revisionSeen = false;
    bool dataSeen = false;
    QCborValue path;
    const qsizetype after = skim::forEachEntry(frame, begin, [&](QByteArrayView key, qsizetype value, qsizetype valueEnd) {
        if (key == "path") {
            keepFirst(path, pathSeen, frame, value, valueEnd);
        } else if (key == "rev") {
            keepFirst(document.revision, revisionSeen, frame, value, valueEnd);
        } else if (key == "data" && !dataSeen) {
            dataSeen = true;
            const std::optional<skim::Head> data = skim::head(frame, value);
            document.dataIsMap = data && data->major == skim::map;
        }
    });
    document.path = path.toString();
    return after == end;
}

} // namespace

CommitAnswer CommitAnswer::read(const QByteArray &frame)
{
    qsizetype okBegin = -1;
    qsizetype okEnd = -1;
    const qsizetype frameEnd = skim::forEachEntry(frame, 0, [&](QByteArrayView key, qsizetype value, qsizetype valueEnd) {
        if (key == "ok" && okBegin < 0) {
            okBegin = value;
            okEnd = valueEnd;
        }
    });
    if (frameEnd != frame.size())
        return readWhole(frame);
    CommitAnswer answer;
    const std::optional<skim::Head> ok = skim::head(frame, okBegin);
    if (!ok || ok->major != skim::map)
        return answer;
    bool appliedSeen = false;
    bool againSeen = false;
    bool seqSeen = false;
    bool timeSeen = false;
    bool documentsSeen = false;
    bool regular = true;
    const qsizetype after = skim::forEachEntry(frame, okBegin, [&](QByteArrayView key, qsizetype value, qsizetype valueEnd) {
        if (key == "applied") {
            keepFirst(answer.m_applied, appliedSeen, frame, value, valueEnd);
        } else if (key == "again") {
            keepFirst(answer.m_again, againSeen, frame, value, valueEnd);
        } else if (key == "seq") {
            keepFirst(answer.m_seq, seqSeen, frame, value, valueEnd);
        } else if (key == "time") {
            keepFirst(answer.m_time, timeSeen, frame, value, valueEnd);
        } else if (key == "docs" && !documentsSeen) {
            documentsSeen = true;
            const std::optional<skim::Head> docs = skim::head(frame, value);
            if (!docs || docs->major != skim::array)
                return;
            answer.m_documentsIsArray = true;
            qsizetype at = value + docs->size;
            for (quint64 i = 0; i < docs->argument && regular; ++i) {
                const qsizetype documentEnd = skim::end(frame, at);
                Document document;
                regular = documentEnd >= 0 && readDocument(frame, at, documentEnd, document);
                answer.m_documents.append(std::move(document));
                at = documentEnd;
            }
        }
    });
    if (after != okEnd || !regular)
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
    return wire::decodeDocument(QCborValue::fromCbor(document.cbor));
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
