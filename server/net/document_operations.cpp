#include "document_operations.h"

#include "rule_document_cache.h"
#include "stored_json.h"
#include "wire_answers.h"

#include "server/store/document_database.h"

#include "platform/docdb/document_path.h"
#include "platform/docdb/wire/wire_codec.h"

#include <QCborArray>

namespace server::net {

namespace wire = docdb::wire;
using namespace Qt::Literals::StringLiterals;

namespace {

QString requireDocumentPath(const QCborMap &map, QLatin1StringView field)
{
    const QString path = wire::requireText(map, field);
    docdb::paths::documentSegments(path);
    return path;
}

CommitRequest decodeCommit(const QCborMap &request)
{
    CommitRequest commit;
    commit.commitId = wire::requireText(request, "commitId"_L1);
    commit.writes = wire::decodeWrites(request.value("writes"_L1));
    commit.preconditions = wire::decodeReadVersions(request.value("preconditions"_L1));
    return commit;
}

// The data sent for the one write of `path` in the commit, when reusable: the document as
// stored is then that set's data.
const SentData *sentWhole(const CommitRequest &commit, const QList<std::optional<SentData>> &sentData,
                          const QString &path)
{
    const SentData *found = nullptr;
    for (qsizetype i = 0; i < commit.writes.size(); ++i) {
        if (commit.writes[i].path != path)
            continue;
        if (found || i >= sentData.size() || !sentData[i])
            return nullptr;
        found = &*sentData[i];
    }
    return found;
}

// storedDocumentsCbor(written), reusing the bytes the device sent where it can.
QByteArray writtenDocumentsCbor(const CommitRequest &commit, const QList<std::optional<SentData>> &sentData,
                                const QList<StoredDocument> &written)
{
    QByteArray bytes;
    appendCborHead(bytes, CborMajor::Array, quint64(written.size()));
    for (const StoredDocument &document : written) {
        if (const SentData *sent = sentWhole(commit, sentData, document.path))
            appendStoredDocumentCbor(bytes, document, *sent);
        else
            appendStoredDocumentCbor(bytes, document);
    }
    return bytes;
}

// The documents of an answer as a CBOR array, refused once they pass the limit: encoded as
// they come, so that a large answer is never held decoded whole. Each batch goes into a buffer
// of its own, reserved from the bytes per document encoded so far: one buffer grown document by
// document (15 MB for a month of sessions) is copied at each growth, faults its pages in anew
// and has the allocator sort its freed small blocks at each of them.
class AnswerDocuments {
public:
    explicit AnswerDocuments(qint64 maxBytes) : m_maxBytes(maxBytes) {}

    void append(const QList<StoredDocument> &documents)
    {
        if (documents.isEmpty())
            return;
        QByteArray part;
        for (const StoredDocument &document : documents) {
            appendStoredDocumentCbor(part, document);
            ++m_count;
            if (m_bytes + part.size() > m_maxBytes)
                throw answerTooLarge(m_maxBytes);
            if (part.capacity() - part.size() < 1024) {
                // What is left of the batch at a quarter above its average so far (a
                // collection's documents are alike), but at most 1 MB or what the buffer holds
                // already: one large document first does not make the rest reserve its size each.
                const qsizetype done = &document - documents.constData() + 1;
                const qsizetype left = documents.size() - done + 1;
                const qsizetype average = part.size() / done;
                const qsizetype most = std::max<qsizetype>(part.size(), 1024 * 1024);
                part.reserve(part.size() + std::min(left * (average + average / 4), most));
            }
        }
        m_bytes += part.size();
        m_parts.append(std::move(part));
    }
    // The array: its head, then the documents as encoded, not copied.
    FrameParts take()
    {
        QByteArray head;
        appendCborHead(head, CborMajor::Array, quint64(m_count));
        FrameParts parts(std::move(head));
        for (QByteArray &part : m_parts)
            parts.append(std::exchange(part, {}));
        m_parts.clear();
        return parts;
    }

private:
    qint64 m_maxBytes;
    QByteArrayList m_parts;
    qint64 m_bytes = 0;
    qsizetype m_count = 0;
};

// {"docs": documents, then `after`}, the documents not copied.
FrameParts mapWithDocuments(FrameParts documents,
                            std::initializer_list<std::pair<QLatin1StringView, QByteArray>> after)
{
    QByteArray head;
    appendCborHead(head, CborMajor::Map, quint64(after.size() + 1));
    wire::appendLatin1(head, "docs"_L1);
    documents.prepend(head);
    QByteArray tail;
    for (const auto &[key, value] : after) {
        wire::appendLatin1(tail, key);
        tail += value;
    }
    documents.append(std::move(tail));
    return documents;
}

} // namespace

docdb::CloudError answerTooLarge(qint64 maxBytes)
{
    const qint64 megabytes = std::max<qint64>(1, maxBytes / (1024 * 1024));
    return docdb::CloudError::refusal(
        docdb::codes::resourceExhausted,
        QStringLiteral("Reponse trop volumineuse : plus de %1 Mo de documents pour une seule lecture. Le serveur la "
                       "refuse ; precisez la lecture ou augmentez sa limite (--max-unwritten-mb).")
            .arg(megabytes));
}

docdb::CloudError permissionDenied()
{
    return docdb::CloudError::store(docdb::codes::permissionDenied, QStringLiteral("Acces refuse par les regles du serveur."));
}

void refuse()
{
    throw permissionDenied();
}

DocumentOperations::DocumentOperations(DocumentDatabase &database, const AccessPolicy &policy,
                                       std::optional<rules::Caller> caller, qint64 maxAnswerBytes, AnswerCache *answers)
    : m_database(database), m_policy(policy), m_caller(std::move(caller)), m_maxAnswerBytes(maxAnswerBytes),
      m_answers(answers)
{
}

ListenTarget DocumentOperations::decodeTarget(const QCborMap &request)
{
    ListenTarget target;
    if (request.contains("query"_L1)) {
        const QCborValue query = request.value("query"_L1);
        target.query = wire::decodeQuery(query);
        docdb::paths::collectionSegments(target.query->collectionPath);
        target.querySignature = query.toCbor();
    } else {
        target.documentPath = requireDocumentPath(request, "path"_L1);
    }
    return target;
}

QByteArray DocumentOperations::get(const QCborMap &request)
{
    return encodedDocument(requireDocumentPath(request, "path"_L1)).bytes;
}

AnswerCache::Entry DocumentOperations::encodedDocument(const QString &path)
{
    DatabaseRuleLookup lookup(m_database, nullptr);
    // Kept under the table's incarnation too: a restored database may hold other data at a
    // revision already seen.
    const QString table = m_answers && !m_policy.readSeesData(path) ? m_database.tableIdentity() : QString();
    AnswerCache *answers = table.isEmpty() ? nullptr : m_answers;
    const QString keyed = table + QLatin1Char('\n') + path;
    const std::optional<AnswerCache::Entry> kept = answers ? answers->find(keyed) : std::nullopt;
    const std::optional<StoredDocument> document = kept
        ? m_database.readUnlessAt(path, kept->revision)
        : m_database.read({path}).value(0, StoredDocument{path, 0, std::nullopt});
    if (!document) {
        // Unchanged since it was encoded; its rule judges by the path and the caller only.
        requireRead(StoredDocument{path, kept->revision, docdb::Map{}}, lookup);
        answers->noteReused();
        return *kept;
    }
    requireRead(*document, lookup);
    AnswerCache::Entry encoded{document->revision, storedDocumentCbor(*document)};
    if (answers && encoded.bytes.size() >= AnswerCache::minimumBytes) {
        answers->noteEncoded();
        answers->store(keyed, encoded);
    }
    return encoded;
}

FrameParts DocumentOperations::query(const QCborMap &request)
{
    const ListenTarget target = decodeTarget(request);
    if (!target.isQuery())
        throw docdb::CloudError::store(docdb::codes::invalidArgument, QStringLiteral("Requete sans \"query\"."));
    DatabaseRuleLookup lookup(m_database, nullptr);
    if (!m_policy.allowsQuery(m_caller, *target.query, lookup))
        refuse();
    qint64 sequence = 0;
    FrameParts documents = readableQueryCbor(target, lookup, sequence);
    return mapWithDocuments(std::move(documents), {{"seq"_L1, QCborValue(sequence).toCbor()}});
}

FrameParts DocumentOperations::readableQueryCbor(const ListenTarget &target, rules::RuleLookup &lookup,
                                                 qint64 &sequence)
{
    AnswerDocuments answer(m_maxAnswerBytes);
    sequence = m_database.query(*target.query,
                                [&](QList<StoredDocument> &&batch) { answer.append(readable(target, batch, lookup)); });
    return answer.take();
}

QByteArray DocumentOperations::commit(const QCborMap &request)
{
    return commit(decodeCommit(request));
}

QByteArray DocumentOperations::commit(const CommitRequest &commit, const QList<std::optional<SentData>> &sentData,
                                      QByteArray frameHead)
{
    if (!m_policy.allowsCommit(m_caller))
        refuse();
    for (const docdb::Write &write : commit.writes)
        docdb::paths::documentSegments(write.path);
    for (const docdb::ReadVersion &read : commit.preconditions)
        docdb::paths::documentSegments(read.path);
    // The documents sets write whole are stored as the JSON of the bytes sent (read by the
    // plain decoder, which takes only storable names and bounded nesting).
    QHash<QString, StoredJson> storedForms;
    for (const docdb::Write &write : commit.writes) {
        if (const SentData *sent = sentWhole(commit, sentData, write.path)) {
            if (std::optional<StoredJson> json = storedJson(*sent))
                storedForms.insert(write.path, std::move(*json));
        }
    }
    DatabaseRuleLookup lookup(m_database, nullptr);
    CommitRequest scoped = commit;
    scoped.account = m_caller ? m_caller->uid : QString();
    const CommitResult result = m_database.commit(scoped, [&](const QList<PlannedWrite> &writes) {
        for (const PlannedWrite &write : writes) {
            if (!m_policy.allowsWrite(m_caller, write, lookup))
                refuse();
        }
    }, storedForms, [&](const QList<StoredDocument> &documents) {
        for (const StoredDocument &document : documents)
            requireRead(document, lookup);
    });
    const QList<StoredDocument> allowed = readable(ListenTarget{}, result.documents, lookup);
    m_database.laterReleases().keep(std::move(storedForms));
    // Applied now: the documents are what the writes made of them.
    const QByteArray documents = result.status == CommitResult::Status::Applied
        ? writtenDocumentsCbor(commit, sentData, allowed)
        : storedDocumentsCbor(allowed);
    if (result.status == CommitResult::Status::Conflict)
        return cborMap({{"conflict"_L1, cborOf(true)}, {"docs"_L1, documents}}, std::move(frameHead));
    return cborMap({{"applied"_L1, cborOf(true)},
                    {"again"_L1, cborOf(result.status == CommitResult::Status::AlreadyApplied)},
                    {"time"_L1, cborOf(result.serverTime)},
                    {"seq"_L1, cborOf(result.sequence)},
                    {"docs"_L1, documents}},
                   std::move(frameHead));
}

ListenAnswer DocumentOperations::listen(const ListenTarget &target, std::optional<qint64> since)
{
    DatabaseRuleLookup lookup(m_database, nullptr);
    if (target.isQuery() && !m_policy.allowsQuery(m_caller, *target.query, lookup))
        refuse();
    ListenAnswer listen;
    QList<StoredDocument> documents;
    std::optional<FrameParts> queried; // the answer of a whole query, already encoded
    bool complete = true;
    if (since) {
        const QStringList paths = target.isQuery() ? QStringList() : QStringList{target.documentPath};
        const QStringList collections = target.isQuery() ? QStringList{target.collection()} : QStringList();
        const ChangeBatch batch = m_database.changesSince(*since, paths, collections);
        if (batch.complete) {
            complete = false;
            listen.sequence = batch.last;
            documents = changedSince(target, batch);
        }
    }
    if (complete) {
        // Read with or before the documents: every change after it is pushed, none is missed.
        if (target.isQuery()) {
            queried = readableQueryCbor(target, lookup, listen.sequence);
        } else {
            listen.sequence = m_database.lastSequence();
            documents = m_database.read({target.documentPath});
        }
    }
    if (!target.isQuery()) {
        // A document listener needs the right to read the document as it is now.
        const StoredDocument current = complete && !documents.isEmpty()
            ? documents.first()
            : m_database.read({target.documentPath}).value(0, StoredDocument{target.documentPath, 0, std::nullopt});
        requireRead(current, lookup);
    }
    if (!queried) {
        AnswerDocuments answer(m_maxAnswerBytes);
        answer.append(readable(target, documents, lookup));
        queried = answer.take();
    }
    listen.answer = mapWithDocuments(std::move(*queried), {{"seq"_L1, QCborValue(listen.sequence).toCbor()},
                                                           {"complete"_L1, QCborValue(complete).toCbor()}});
    return listen;
}

void DocumentOperations::requireRead(const StoredDocument &document, rules::RuleLookup &lookup) const
{
    if (!m_policy.allowsRead(m_caller, document, lookup))
        refuse();
}

QList<StoredDocument> DocumentOperations::readable(const ListenTarget &target, const QList<StoredDocument> &documents,
                                                   rules::RuleLookup &lookup) const
{
    QList<StoredDocument> allowed;
    allowed.reserve(documents.size());
    for (const StoredDocument &document : documents) {
        if (allowsSight(m_policy, m_caller, target, document, lookup))
            allowed.append(document);
    }
    return allowed;
}

QList<StoredDocument> DocumentOperations::changedSince(const ListenTarget &target, const ChangeBatch &batch) const
{
    // One entry per document, as stored now, in the order of its latest change.
    QHash<QString, qsizetype> latest;
    for (qsizetype i = 0; i < batch.changes.size(); ++i)
        latest.insert(batch.changes[i].document.path, i);
    QList<StoredDocument> documents;
    for (qsizetype i = 0; i < batch.changes.size(); ++i) {
        const StoredDocument &document = batch.changes[i].document;
        const bool followed = target.isQuery() ? docdb::paths::parentCollection(document.path) == target.collection()
                                               : document.path == target.documentPath;
        if (followed && latest.value(document.path) == i)
            documents.append(document);
    }
    return documents;
}

} // namespace server::net
