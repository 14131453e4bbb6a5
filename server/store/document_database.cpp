#include "document_database.h"

#include "commit_plan.h"
#include "document_cache.h"
#include "query_sql.h"

#include "platform/docdb/cloud_error.h"
#include "platform/docdb/document_path.h"
#include "platform/docdb/postgres/json_value_codec.h"
#include "platform/docdb/postgres/pg_connection.h"
#include "platform/docdb/query_matcher.h"
#include "platform/docdb/write_applier.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QScopeGuard>

#include <cmath>

namespace server {

namespace {

Q_LOGGING_CATEGORY(lcStore, "orvanel.server.store")

using docdb::CloudError;
using docdb::JsonValueCodec;
using docdb::PgParam;
using docdb::PgResult;
namespace codes = docdb::codes;

// Plans made again after meeting concurrent changes, before the commit gives up.
constexpr int planAttempts = 8;
// Devices choose UUIDs; the bound keeps the table of applied ids small.
constexpr qsizetype maxCommitIdLength = 128;

QByteArray quotedSchema(const QString &schema)
{
    docdb::PgConnection::checkIdentifier(schema);
    return '"' + schema.toUtf8() + '"';
}

// A JSON string, as the commit function reads it: UTF-8 but for what JSON escapes.
void appendJsonString(QByteArray &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    out += '"';
    for (const char byte : utf8) {
        const auto c = quint8(byte);
        if (c >= 0x20 && c != '"' && c != '\\') {
            out += byte;
        } else {
            char escaped[8];
            out.append(escaped, JsonValueCodec::writeEscape(escaped, c) - escaped);
        }
    }
    out += '"';
}

// Written by hand: a few paths, on the way of every commit.
QByteArray jsonList(const QStringList &items)
{
    QByteArray list = "[";
    for (const QString &item : items) {
        if (list.size() > 1)
            list += ',';
        appendJsonString(list, item);
    }
    list += ']';
    return list;
}

QByteArray revisionList(const QList<std::pair<QString, qint64>> &revisions)
{
    QByteArray list = "[";
    for (const auto &[path, revision] : revisions) {
        if (list.size() > 1)
            list += ',';
        list += "{\"path\":";
        appendJsonString(list, path);
        list += ",\"rev\":";
        list += QByteArray::number(revision);
        list += '}';
    }
    list += ']';
    return list;
}

// The top-level plain values of a document, "$" names left out: what a query narrowed by
// equality looks up in the content index (the schema fills older rows the same way).
docdb::Map indexedFields(const docdb::Map &data)
{
    docdb::Map fields;
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        const docdb::Value &value = it.value();
        const bool plain = value.isBool() || value.isInteger() || (value.isDouble() && std::isfinite(value.toDouble()))
            || (value.isString() && !value.toString().contains(QChar(u'\0')));
        if (plain && !it.key().startsWith(QLatin1Char('$')))
            fields.insert(it.key(), value);
    }
    return fields;
}

// The documents a plan stores, as JSON text per written document in plan order, spliced as
// it is (a JSON parser would turn 3.0 into 3); "null" for a deletion.
struct PlanJson {
    QByteArray datas;
    QByteArray fields;
    QList<qsizetype> sizes; // of each document's JSON (0: deleted)
};

PlanJson planJson(const CommitPlan &plan, const QHash<QString, StoredJson> &storedJson)
{
    PlanJson json{"[", "[", {}};
    qsizetype expected = 0;
    for (const auto &entry : plan.entries()) {
        if (const auto atHand = storedJson.constFind(entry.path); atHand != storedJson.cend())
            expected += atHand->data.size() + 32 * atHand->stamps.size() + 1;
    }
    json.datas.reserve(expected + 2);
    for (const auto &entry : plan.entries()) {
        if (json.datas.size() > 1) {
            json.datas += ',';
            json.fields += ',';
        }
        const auto atHand = entry.after ? storedJson.constFind(entry.path) : storedJson.cend();
        const qsizetype start = json.datas.size();
        if (atHand != storedJson.cend() && appendStoredText(json.datas, *atHand, *entry.after)) {
            json.fields += atHand->fields;
            json.sizes.append(json.datas.size() - start);
        } else if (entry.after) {
            const QByteArray data = JsonValueCodec::encode(*entry.after);
            json.datas += data;
            json.fields += JsonValueCodec::encode(indexedFields(*entry.after));
            json.sizes.append(data.size());
        } else {
            json.datas += "null";
            json.fields += "null";
            json.sizes.append(0);
        }
    }
    json.datas += ']';
    json.fields += ']';
    return json;
}

// A document as the server stores it; nullopt, with a warning, when it is damaged: it then
// drops out of the answers instead of failing every query of its collection.
std::optional<docdb::Map> decodeOrSkip(const QString &path, QByteArrayView json)
{
    try {
        return JsonValueCodec::decode(json);
    } catch (const CloudError &error) {
        qCWarning(lcStore, "Document laisse hors de la reponse, illisible : %s (detail technique : %s)", qPrintable(path), qPrintable(error.toText()));
        return std::nullopt;
    }
}

// A deleted document reads as revision 0, like one never written.
StoredDocument visible(const QString &path, const StoredRow &row)
{
    return StoredDocument{path, row.data ? row.revision : 0, row.data};
}

// The key its commit id is kept under: one account reusing another's id is not "applied
// again" (account ids never hold ':'). Without an account, as ids were kept before: only
// servers with every path open take such commits.
QString appliedWriteKey(const CommitRequest &request)
{
    return request.account.isEmpty() ? request.commitId : request.account + QLatin1Char(':') + request.commitId;
}

CloudError tooManyAttempts()
{
    return CloudError::store(codes::aborted, QStringLiteral("The commit met concurrent changes too many times."));
}

} // namespace

// The documents a commit writes, in the order first written, and those it must find unchanged.
struct DocumentDatabase::CommitTargets {
    CommitTargets(const CommitRequest &request, const QHash<QString, StoredJson> &storedJson)
        : storedJson(storedJson)
    {
        QSet<QString> seen;
        for (const auto &write : request.writes) {
            if (!seen.contains(write.path)) {
                seen.insert(write.path);
                written.append(write.path);
            }
        }
        paths = written;
        for (const auto &precondition : request.preconditions) {
            preconditions.append({precondition.path, precondition.revision});
            if (!seen.contains(precondition.path)) {
                seen.insert(precondition.path);
                paths.append(precondition.path);
            }
        }
    }
    QStringList written;
    QStringList paths;
    QList<std::pair<QString, qint64>> preconditions;
    const QHash<QString, StoredJson> &storedJson;
};

struct DocumentDatabase::ReadRows {
    QStringList paths;
    QHash<QString, StoredRow> rows;
    std::optional<qint64> clockMicros; // none when no path was asked
    std::optional<qint64> appliedAtMicros; // the commit id was applied then
    bool atKnownRevision = false; // the one path asked is at the revision given

    QList<StoredDocument> documents() const
    {
        QList<StoredDocument> out;
        out.reserve(paths.size());
        for (const auto &path : paths)
            out.append(visible(path, rows.value(path)));
        return out;
    }
};

DocumentDatabase::DocumentDatabase(docdb::PgConnection &connection, QString schema)
    : m_pg(connection), m_schema(std::move(schema)), m_tables(quotedSchema(m_schema)), m_sql(quotedSchema(m_schema))
{
}

void DocumentDatabase::ensureSchema()
{
    m_tables.ensure(m_pg);
}

QByteArray DocumentDatabase::notifyChannel() const
{
    return (m_schema + QStringLiteral("_changes")).toUtf8();
}

DocumentDatabase::ReadRows DocumentDatabase::readRows(const QStringList &paths, const QString &commitId,
                                                      std::optional<qint64> knownRevision)
{
    // A document the cache holds at the revision stored comes back without its data: the data
    // of a revision never changes, and a 6 KB document costs more to send and decode than to find.
    DocumentCache *documents = cache();
    QList<std::optional<StoredRow>> cached;
    cached.reserve(paths.size());
    QByteArray known = "[";
    for (const QString &path : paths) {
        cached.append(documents && !knownRevision ? documents->find(path) : std::nullopt);
        if (known.size() > 1)
            known += ',';
        known += cached.constLast() ? QByteArray::number(cached.constLast()->revision)
            : knownRevision         ? QByteArray::number(*knownRevision)
                                    : QByteArray("null");
    }
    known += ']';
    const qint64 sentAt = steadyMicros();
    const PgResult result = m_pg.exec(m_sql.readRows.constData(),
                                      {jsonList(paths), commitId.isNull() ? PgParam() : PgParam(commitId.toUtf8()), known});
    ReadRows read;
    read.paths = paths;
    for (int i = 0; i < result.rows(); ++i) {
        if (i == 0) {
            read.clockMicros = result.int64(0, 3);
            noteDatabaseClock(*read.clockMicros, sentAt);
            if (!result.isNull(0, 4))
                read.appliedAtMicros = result.int64(0, 4);
        }
        const QString path = result.text(i, 0);
        const bool sameRevision = !result.isNull(i, 5) && result.bytes(i, 5).startsWith('t');
        if (sameRevision && knownRevision) {
            read.atKnownRevision = true;
            continue;
        }
        const bool unchanged = sameRevision && i < cached.size() && cached[i];
        StoredRow row;
        if (unchanged) {
            row = *cached[i];
        } else if (!result.isNull(i, 1)) {
            row.revision = result.int64(i, 1);
            if (!result.isNull(i, 2))
                row.data = JsonValueCodec::decode(result.bytes(i, 2));
        }
        if (!result.isNull(i, 1))
            read.rows.insert(path, row);
        if (documents && !unchanged)
            documents->store(path, row, result.bytes(i, 2).size());
    }
    return read;
}

QList<StoredDocument> DocumentDatabase::read(const QStringList &paths)
{
    for (const auto &path : paths)
        docdb::paths::documentSegments(path);
    return readRows(paths, QString()).documents();
}

std::optional<StoredDocument> DocumentDatabase::readUnlessAt(const QString &path, qint64 knownRevision)
{
    docdb::paths::documentSegments(path);
    const ReadRows rows = readRows({path}, QString(), knownRevision);
    if (rows.atKnownRevision)
        return std::nullopt;
    return rows.documents().value(0);
}

QList<StoredDocument> DocumentDatabase::query(const docdb::Query &query)
{
    QList<StoredDocument> answer;
    this->query(query, [&](QList<StoredDocument> &&batch) { answer.append(std::move(batch)); });
    return answer;
}

qint64 DocumentDatabase::query(const docdb::Query &query, const TakeDocuments &take)
{
    const docdb::QueryMatcher matcher(query);
    const QSet<QString> fields = matcher.topLevelFields();
    // First only the fields the query reads, of the rows PostgreSQL narrowed to: the matcher
    // judges, orders and limits on them; whole documents are read for the answer only.
    QHash<QString, qint64> revisions;
    QList<docdb::DocumentSnapshot> matching;
    qint64 lastChange = 0;
    {
        const NarrowedQuery narrowed = narrowedQuery(quotedSchema(m_schema), query, fields);
        const PgResult result = m_pg.exec(narrowed.sql.constData(), narrowed.params);
        for (int i = 0; i < result.rows(); ++i) {
            lastChange = result.int64(i, 0);
            if (result.isNull(i, 1))
                continue;
            ++m_queryWork.rowsNarrowed;
            const QString path = result.text(i, 1);
            std::optional<docdb::Map> read = fields.isEmpty() ? docdb::Map() : decodeOrSkip(path, result.bytes(i, 3));
            if (!read || !matcher.matches(*read))
                continue;
            revisions.insert(path, result.int64(i, 2));
            matching.append(docdb::DocumentSnapshot{path, true, std::move(*read), {}});
        }
    }
    matcher.orderAndLimit(matching);

    DocumentCache *documents = cache();
    qsizetype answerBytes = 0;
    for (qsizetype start = 0; start < matching.size(); start += queryBatchSize) {
        const qsizetype end = std::min(matching.size(), start + queryBatchSize);
        QHash<QString, StoredDocument> found;
        found.reserve(end - start);
        QStringList unread;
        unread.reserve(end - start);
        QSet<QString> heldOlder;
        for (qsizetype i = start; i < end; ++i) {
            const QString &path = matching[i].path;
            const qint64 revision = revisions.value(path);
            // The data of a revision never changes: a document known at its revision is not read.
            const std::optional<StoredRow> known = documents ? documents->find(path) : std::nullopt;
            if (known && known->revision == revision && known->data) {
                found.insert(path, StoredDocument{path, revision, known->data});
                continue;
            }
            unread.append(path);
            if (known)
                heldOlder.insert(path);
        }
        if (!unread.isEmpty()) {
            const PgResult result = m_pg.exec(m_sql.changedDocuments.constData(), {jsonList(unread)});
            m_queryWork.documentsRead += result.rows();
            for (int i = 0; i < result.rows(); ++i)
                answerBytes += DocumentCache::estimatedBytes(result.bytes(i, 0).size(), result.bytes(i, 2).size());
            // Kept while the answer stays within a share of the cache, so that a read of a
            // whole large collection does not push out what commits are planned from.
            const bool keeps = documents && documents->keepsAnswerOf(answerBytes);
            for (int i = 0; i < result.rows(); ++i) {
                if (result.isNull(i, 2))
                    continue; // deleted meanwhile
                StoredDocument document{result.text(i, 0), result.int64(i, 1), std::nullopt};
                document.data = decodeOrSkip(document.path, result.bytes(i, 2));
                ++m_queryWork.documentsDecoded;
                if (!document.data)
                    continue;
                // An older copy kept is replaced whatever the answer's size: that pushes nothing out.
                if (keeps || heldOlder.contains(document.path))
                    documents->store(document.path, StoredRow{document.revision, document.data}, result.bytes(i, 2).size());
                // Changed since it was judged: answered if it still matches (the change is
                // pushed to listeners anyway).
                if (document.revision != revisions.value(document.path) && !matcher.matches(*document.data))
                    continue;
                found.insert(document.path, std::move(document));
            }
        }
        QList<StoredDocument> batch;
        batch.reserve(end - start);
        for (qsizetype i = start; i < end; ++i) {
            if (auto it = found.find(matching[i].path); it != found.end())
                batch.append(std::move(*it));
        }
        take(std::move(batch));
    }
    return lastChange;
}

CommitResult DocumentDatabase::commit(const CommitRequest &request, const Authorize &authorize,
                                      const QHash<QString, StoredJson> &storedJson, const AuthorizeReads &authorizeReads)
{
    // An empty id would make every later commit without one look applied already.
    if (request.commitId.isEmpty() || request.commitId.size() > maxCommitIdLength)
        throw CloudError::store(codes::invalidArgument,
                                QStringLiteral("A commit id has 1 to %1 characters.").arg(maxCommitIdLength));
    for (const auto &write : request.writes) {
        // The data of a document at hand in its stored form was checked by the caller.
        if (storedJson.contains(write.path))
            docdb::paths::documentSegments(write.path);
        else
            docdb::WriteApplier::validate(write);
    }
    for (const auto &precondition : request.preconditions)
        docdb::paths::documentSegments(precondition.path);
    const CommitTargets targets(request, storedJson);
    if (request.writes.isEmpty())
        return checkPreconditions(request, targets, authorizeReads);
    for (int attempt = 1; attempt <= planAttempts; ++attempt) {
        try {
            // After meeting a concurrent change, the rows are locked from the read to the
            // commit, so that commits queued on one document each get through in turn.
            std::optional<CommitResult> result;
            if (attempt == 1) {
                result = commitFromCache(request, targets, authorize, authorizeReads);
                if (!result)
                    result = attemptCommit(request, targets, authorize, authorizeReads);
            } else {
                // What it wrote enters the cache once the transaction is committed: one that
                // fails after the commit function ran leaves revisions that were never stored.
                m_heldCacheEntries.emplace();
                const auto dropHeld = qScopeGuard([this] { m_heldCacheEntries.reset(); });
                result = m_pg.transaction([&] {
                    m_pg.exec(m_sql.lockRows.constData(), {jsonList(targets.paths)});
                    return attemptCommit(request, targets, authorize, authorizeReads);
                });
                if (DocumentCache *documents = cache()) {
                    for (const HeldCacheEntry &held : std::as_const(*m_heldCacheEntries))
                        documents->store(held.path, held.row, held.jsonBytes);
                }
            }
            if (result)
                return std::move(*result);
        } catch (const CloudError &) {
            // Chosen to break a deadlock (a commit sent twice at once can meet itself): tried again.
            const QByteArray &state = m_pg.lastSqlState();
            if (state != "40P01" && state != "40001")
                throw;
        }
    }
    throw tooManyAttempts();
}

std::optional<CommitResult> DocumentDatabase::commitFromCache(const CommitRequest &request, const CommitTargets &targets,
                                                              const Authorize &authorize, const AuthorizeReads &authorizeReads)
{
    DocumentCache *documents = cache();
    const std::optional<qint64> clock = estimatedDatabaseClock();
    if (!documents || !clock)
        return std::nullopt;
    QHash<QString, StoredRow> rows;
    for (const auto &path : targets.written) {
        const std::optional<StoredRow> row = documents->find(path);
        if (!row)
            return std::nullopt;
        rows.insert(path, *row);
    }
    // A precondition the cache says fails may be a stale entry: judged from a read.
    QList<StoredDocument> required;
    for (const auto &[path, revision] : targets.preconditions) {
        const auto row = rows.constFind(path);
        if (row != rows.cend() && visible(path, *row).revision != revision)
            return std::nullopt;
        const std::optional<StoredRow> held = row != rows.cend() ? std::optional(*row) : documents->find(path);
        if (!held)
            return std::nullopt;
        required.append(visible(path, *held));
    }
    std::optional<CommitPlan> plan;
    try {
        if (authorizeReads)
            authorizeReads(required);
        plan.emplace(request.writes, rows, docdb::Timestamp{*clock}, targets.storedJson);
        authorize(plan->plannedWrites());
    } catch (const CloudError &) {
        // Perhaps planned from a stale entry: the read decides.
        return std::nullopt;
    }
    QList<std::pair<QString, qint64>> planned;
    for (const auto &path : targets.written)
        planned.append({path, rows.value(path).revision});
    std::optional<CommitResult> result = sendCommit(request, targets, planned, &*plan, *clock, true, std::nullopt);
    if (!result) {
        for (const auto &path : targets.written)
            documents->forget(path);
    }
    // The documents as they were: often their last copy, now the cache holds the new ones.
    m_laterReleases.keep(std::move(rows));
    m_laterReleases.keep(std::move(plan));
    return result;
}

namespace {

QList<StoredDocument> visibleDocuments(const QStringList &paths, const QHash<QString, StoredRow> &rows)
{
    QList<StoredDocument> documents;
    documents.reserve(paths.size());
    for (const QString &path : paths)
        documents.append(visible(path, rows.value(path)));
    return documents;
}

QStringList requiredPaths(const QList<std::pair<QString, qint64>> &preconditions)
{
    QStringList paths;
    for (const auto &precondition : preconditions) {
        if (!paths.contains(precondition.first))
            paths.append(precondition.first);
    }
    return paths;
}

} // namespace

std::optional<CommitResult> DocumentDatabase::attemptCommit(const CommitRequest &request, const CommitTargets &targets,
                                                            const Authorize &authorize, const AuthorizeReads &authorizeReads)
{
    ReadRows rows = readRows(targets.paths, appliedWriteKey(request));
    // Sent again after a lost answer: the documents may have moved on since, so nothing
    // below (preconditions, rules) applies to it any more.
    if (rows.appliedAtMicros)
        return alreadyApplied(targets, std::nullopt, *rows.appliedAtMicros);
    // Judged before a precondition or a missing document is told of.
    if (authorizeReads)
        authorizeReads(visibleDocuments(requiredPaths(targets.preconditions), rows.rows));
    QList<std::pair<QString, qint64>> planned;
    for (const auto &path : targets.written)
        planned.append({path, rows.rows.value(path).revision});
    const bool preconditionsHold = std::all_of(targets.preconditions.cbegin(), targets.preconditions.cend(),
                                               [&](const auto &p) {
                                                   return visible(p.first, rows.rows.value(p.first)).revision == p.second;
                                               });

    std::optional<CommitPlan> plan;
    std::optional<CloudError> planError;
    if (preconditionsHold) {
        try {
            plan.emplace(request.writes, rows.rows, docdb::Timestamp{rows.clockMicros.value_or(0)}, targets.storedJson);
        } catch (const CloudError &error) {
            planError = error;
        }
    }
    if (plan)
        authorize(plan->plannedWrites());
    else if (planError && authorizeReads)
        authorizeReads(visibleDocuments(targets.written, rows.rows));
    std::optional<CommitResult> result =
        sendCommit(request, targets, planned, plan ? &*plan : nullptr, rows.clockMicros, false, planError);
    m_laterReleases.keep(std::move(plan));
    return result;
}

std::optional<CommitResult> DocumentDatabase::sendCommit(const CommitRequest &request, const CommitTargets &targets,
                                                         const QList<std::pair<QString, qint64>> &planned,
                                                         const CommitPlan *plan, std::optional<qint64> clockMicros,
                                                         bool clockEstimated, const std::optional<CloudError> &planError)
{
    // Without a plan, the function only checks: the commit id may have been applied by a
    // commit still running when the documents were read, or what was read may have moved.
    const PlanJson json = plan ? planJson(*plan, targets.storedJson) : PlanJson{};
    const QList<PgParam> params{appliedWriteKey(request).toUtf8(), revisionList(targets.preconditions), revisionList(planned),
                                plan ? PgParam(json.datas) : PgParam(), plan ? PgParam(json.fields) : PgParam(),
                                clockMicros ? PgParam(QByteArray::number(*clockMicros)) : PgParam(),
                                QByteArray(clockEstimated ? "true" : "false"), notifyChannel()};
    std::optional<PgResult> sent;
    const qint64 sentAt = steadyMicros();
    try {
        sent.emplace(m_pg.exec(m_sql.commit.constData(), params));
    } catch (const CloudError &) {
        // A document created meanwhile by a writer that does not lock absent paths.
        if (m_pg.lastSqlState() == "23505")
            return std::nullopt;
        throw;
    }
    const PgResult &answer = *sent;
    noteDatabaseClock(answer.int64(0, 3), sentAt);
    const QByteArrayView status = answer.bytes(0, 0);
    if (status == "applied") {
        CommitResult result;
        result.status = CommitResult::Status::Applied;
        result.sequence = answer.int64(0, 1);
        result.serverTime = docdb::Timestamp{answer.int64(0, 2)};
        if (DocumentCache *documents = cache()) {
            for (qsizetype i = 0; i < plan->entries().size(); ++i) {
                const CommitPlan::Entry &entry = plan->entries()[i];
                StoredRow row{entry.before.revision + 1, entry.after};
                if (m_heldCacheEntries)
                    m_heldCacheEntries->append({entry.path, std::move(row), json.sizes[i]});
                else
                    documents->store(entry.path, row, json.sizes[i]);
            }
        }
        result.documents = plan->storedAfter();
        return result;
    }
    if (status == "again")
        return alreadyApplied(targets, answer.int64(0, 1), answer.int64(0, 2));
    if (status == "conflict") {
        CommitResult result;
        result.status = CommitResult::Status::Conflict;
        result.documents = read(requiredPaths(targets.preconditions));
        return result;
    }
    if (status == "holds" && planError)
        throw *planError;
    // "changed", or preconditions that failed when read but hold now: planned again.
    return std::nullopt;
}

CommitResult DocumentDatabase::checkPreconditions(const CommitRequest &request, const CommitTargets &targets,
                                                 const AuthorizeReads &authorizeReads)
{
    // Nothing to write: the commit id is not kept (an empty commit would cost a row each, for
    // a month) and only the preconditions are answered.
    const ReadRows rows = readRows(targets.paths, appliedWriteKey(request));
    const QList<StoredDocument> required = visibleDocuments(targets.paths, rows.rows);
    if (authorizeReads)
        authorizeReads(required);
    CommitResult result;
    const bool hold = std::all_of(targets.preconditions.cbegin(), targets.preconditions.cend(), [&](const auto &p) {
        return visible(p.first, rows.rows.value(p.first)).revision == p.second;
    });
    if (!hold) {
        result.status = CommitResult::Status::Conflict;
        result.documents = required;
        return result;
    }
    result.status = CommitResult::Status::Applied;
    result.sequence = lastSequence();
    result.serverTime = docdb::Timestamp{rows.clockMicros ? *rows.clockMicros
                                                          : estimatedDatabaseClock().value_or(
                                                                QDateTime::currentMSecsSinceEpoch() * 1000)};
    return result;
}

CommitResult DocumentDatabase::alreadyApplied(const CommitTargets &targets, std::optional<qint64> sequence,
                                              qint64 appliedAtMicros)
{
    CommitResult result;
    result.status = CommitResult::Status::AlreadyApplied;
    result.serverTime = docdb::Timestamp{appliedAtMicros};
    result.sequence = sequence ? *sequence : lastSequence();
    result.documents = read(targets.written);
    return result;
}

DocumentCache *DocumentDatabase::cache()
{
    // Asked again on every new connection: the server may have been restarted or restored.
    const std::pair<const void *, int> connection{m_pg.raw(), m_pg.raw() ? PQbackendPID(m_pg.raw()) : 0};
    if (connection != m_cacheConnection)
        m_cache.reset();
    if (!m_cache) {
        // The table's incarnation and the server's start: entries never outlive either.
        const PgResult identity = m_pg.exec(
            "SELECT current_database() || '/' || to_regclass($1)::oid || '/' || pg_postmaster_start_time()",
            {quotedSchema(m_schema) + ".documents"});
        if (identity.isNull(0, 0))
            return nullptr;
        m_tableIdentity = identity.text(0, 0);
        m_cache = DocumentCache::shared(m_tableIdentity);
        m_cacheConnection = connection;
    }
    return m_cache.get();
}

QString DocumentDatabase::tableIdentity()
{
    return cache() ? m_tableIdentity : QString();
}

qint64 DocumentDatabase::steadyMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void DocumentDatabase::noteDatabaseClock(qint64 databaseMicros, qint64 sentAt)
{
    // Read after the statement was sent: the database clock was at least this far ahead of
    // the steady clock. The smallest such bound of the last second is the closest.
    const qint64 offset = databaseMicros - sentAt;
    const qint64 now = steadyMicros();
    if (!m_clock || offset < m_clock->offsetMicros || now - m_clock->takenAt > 1'000'000)
        m_clock = ClockOffset{offset, now};
}

// A commit planned without a read takes its server timestamps from this worker's steady clock
// moved onto the database clock, so that every timestamp stays on the one clock the devices
// are told about. The offset is an upper bound (the clock was read after the statement was
// sent), so the estimate is never behind the database clock by more than the two clocks
// drifted since (NTP slews at most 500 µs per second, hence the age limit), and the commit
// function refuses an estimate ahead of its clock: the commit then takes the read, which
// reads the clock itself. Ahead by up to the send time of that statement, tens of µs here.
std::optional<qint64> DocumentDatabase::estimatedDatabaseClock() const
{
    constexpr qint64 maxOffsetAgeMicros = 10'000'000;
    const qint64 now = steadyMicros();
    if (!m_clock || now - m_clock->takenAt > maxOffsetAgeMicros)
        return std::nullopt;
    return now + m_clock->offsetMicros;
}

qint64 DocumentDatabase::lastSequence()
{
    return m_pg.exec(m_sql.lastSequence.constData()).int64(0, 0);
}

namespace {

// Changes made through other servers reach this one through the log: their documents are
// the freshest this server sees. A deleted one reads without its row's revision: forgotten.
void keepInCache(DocumentCache *documents, const StoredDocument &document, qsizetype jsonBytes)
{
    if (documents && document.data)
        documents->store(document.path, StoredRow{document.revision, document.data}, jsonBytes);
    else if (documents)
        documents->forget(document.path);
}

struct LogWindow {
    bool complete = true;
    qint64 last = 0;
};

// From the bounds of the log read with a batch (first two columns): whether it still holds
// every change after `since`, and the highest sequence the batch covers.
template <typename Entry>
LogWindow logWindow(const PgResult &result, qint64 since, const QList<Entry> &read, std::optional<int> limit)
{
    const bool empty = result.isNull(0, 0);
    const qint64 oldest = empty ? 0 : result.int64(0, 0);
    const qint64 newest = empty ? 0 : result.int64(0, 1);
    // Pruned past what the reader saw, or a position this log never reached (another database).
    // A device's `since` may be any integer: compared without arithmetic on it.
    const bool complete = !(oldest - 1 > since) && since <= newest;
    const bool cut = limit && read.size() >= *limit;
    return LogWindow{complete, cut ? read.constLast().sequence : newest};
}

} // namespace

ChangeBatch DocumentDatabase::readChanges(const char *sql, const QList<std::optional<QByteArray>> &params,
                                          qint64 since, std::optional<int> limit)
{
    const PgResult result = m_pg.exec(sql, params);
    ChangeBatch batch;
    DocumentCache *documents = cache();
    for (int i = 0; i < result.rows(); ++i) {
        if (result.isNull(i, 2))
            continue;
        Change change;
        change.sequence = result.int64(i, 2);
        change.document.path = result.text(i, 3);
        if (!result.isNull(i, 5)) {
            change.document.data = decodeOrSkip(change.document.path, result.bytes(i, 5));
            if (change.document.data)
                change.document.revision = result.int64(i, 4);
        }
        keepInCache(documents, change.document, result.bytes(i, 5).size());
        batch.changes.append(std::move(change));
    }
    const LogWindow window = logWindow(result, since, batch.changes, limit);
    batch.complete = window.complete;
    batch.last = window.last;
    return batch;
}

ChangeBatch DocumentDatabase::changesSince(qint64 since, int limit)
{
    const ChangeHeads heads = changeHeadsSince(since, limit);
    const ChangedDocuments documents = changedDocuments(heads.changes);
    ChangeBatch batch{{}, heads.complete, heads.last};
    batch.changes.reserve(heads.changes.size());
    for (const ChangeHead &head : heads.changes)
        batch.changes.append(Change{head.sequence, documents.byPath.value(head.path)});
    return batch;
}

ChangeHeads DocumentDatabase::changeHeadsSince(qint64 since, int limit)
{
    if (limit <= 0)
        throw CloudError::store(codes::invalidArgument, QStringLiteral("A batch of changes holds at least one."));
    const PgResult result = m_pg.exec(m_sql.changeHeadsSince.constData(),
                                      {QByteArray::number(since), QByteArray::number(limit)});
    ChangeHeads heads;
    DocumentCache *documents = cache();
    for (int i = 0; i < result.rows(); ++i) {
        if (result.isNull(i, 2))
            continue;
        ChangeHead head{result.int64(i, 2), result.text(i, 3), result.isNull(i, 4) ? 0 : result.int64(i, 4),
                        !result.isNull(i, 5) && result.bytes(i, 5).startsWith('t')};
        // Changed through another server: what the cache holds of it is older and would only
        // send a commit planned from it back to reading.
        if (documents)
            documents->forgetOlderThan(head.path, head.revision);
        heads.changes.append(std::move(head));
    }
    const LogWindow window = logWindow(result, since, heads.changes, limit);
    heads.complete = window.complete;
    heads.last = window.last;
    return heads;
}

ChangedDocuments DocumentDatabase::changedDocuments(const QList<ChangeHead> &changes)
{
    ChangedDocuments found;
    DocumentCache *documents = cache();
    QStringList unread;
    QSet<QString> asked;
    for (const ChangeHead &change : changes) {
        if (found.byPath.contains(change.path) || asked.contains(change.path))
            continue;
        if (!change.exists) {
            found.byPath.insert(change.path, StoredDocument{change.path, 0, std::nullopt});
            continue;
        }
        // The data of a revision never changes: the cache's copy is the stored one.
        const std::optional<StoredRow> row = documents ? documents->find(change.path) : std::nullopt;
        if (row && row->revision == change.revision && row->data) {
            found.byPath.insert(change.path, visible(change.path, *row));
        } else {
            unread.append(change.path);
            asked.insert(change.path);
        }
    }
    if (unread.isEmpty())
        return found;
    found.readFromDatabase = int(unread.size());
    const PgResult result = m_pg.exec(m_sql.changedDocuments.constData(), {jsonList(unread)});
    for (int i = 0; i < result.rows(); ++i) {
        StoredDocument document{result.text(i, 0), 0, std::nullopt};
        if (!result.isNull(i, 2)) {
            document.data = decodeOrSkip(document.path, result.bytes(i, 2));
            if (document.data)
                document.revision = result.int64(i, 1);
        }
        keepInCache(documents, document, result.bytes(i, 2).size());
        found.byPath.insert(document.path, std::move(document));
    }
    // Rows are never removed; should one be, its document reads as deleted.
    for (const QString &path : unread) {
        if (!found.byPath.contains(path))
            found.byPath.insert(path, StoredDocument{path, 0, std::nullopt});
    }
    return found;
}

ChangeBatch DocumentDatabase::changesSince(qint64 since, const QStringList &paths, const QStringList &collections)
{
    return readChanges(m_sql.changesOfTargets.constData(),
                       {QByteArray::number(since), jsonList(paths), jsonList(collections)}, since, std::nullopt);
}

int DocumentDatabase::pruneChangesOlderThan(std::chrono::seconds age)
{
    const std::chrono::seconds commitIdAge = std::max<std::chrono::seconds>(appliedWritesRetention, age);
    return int(m_pg.exec(m_sql.prune.constData(),
                         {QByteArray::number(qint64(age.count())), QByteArray::number(qint64(commitIdAge.count()))})
                   .int64(0, 0));
}

} // namespace server
