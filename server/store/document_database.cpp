#include "document_database.h"

#include "commit_plan.h"

#include "platform/docdb/cloud_error.h"
#include "platform/docdb/document_path.h"
#include "platform/docdb/postgres/json_value_codec.h"
#include "platform/docdb/postgres/pg_connection.h"
#include "platform/docdb/query_matcher.h"
#include "platform/docdb/write_applier.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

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

QByteArray jsonList(const QStringList &items)
{
    return QJsonDocument(QJsonArray::fromStringList(items)).toJson(QJsonDocument::Compact);
}

QByteArray revisionList(const QList<std::pair<QString, qint64>> &revisions)
{
    QJsonArray list;
    for (const auto &[path, revision] : revisions)
        list.append(QJsonObject{{QStringLiteral("path"), path}, {QStringLiteral("rev"), revision}});
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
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

// Per written document, in plan order, as JSON text spliced as it is (a JSON parser would
// turn 3.0 into 3); "null" for a deletion.
template <typename Encode>
QByteArray afterList(const CommitPlan &plan, Encode encode)
{
    QByteArray out = "[";
    for (const auto &entry : plan.entries()) {
        if (out.size() > 1)
            out += ',';
        out += entry.after ? encode(*entry.after) : QByteArray("null");
    }
    return out + ']';
}

QByteArray dataList(const CommitPlan &plan)
{
    return afterList(plan, [](const docdb::Map &data) { return JsonValueCodec::encode(data); });
}

QByteArray fieldsList(const CommitPlan &plan)
{
    return afterList(plan, [](const docdb::Map &data) { return JsonValueCodec::encode(indexedFields(data)); });
}

// A document as the server stores it; nullopt, with a warning, when it is damaged: it then
// drops out of the answers instead of failing every query of its collection.
std::optional<docdb::Map> decodeOrSkip(const QString &path, QByteArrayView json)
{
    try {
        return JsonValueCodec::decode(json);
    } catch (const CloudError &error) {
        qCWarning(lcStore, "Left out of the answer: %s: %s", qPrintable(path), qPrintable(error.toText()));
        return std::nullopt;
    }
}

// A deleted document reads as revision 0, like one never written.
StoredDocument visible(const QString &path, const StoredRow &row)
{
    return StoredDocument{path, row.data ? row.revision : 0, row.data};
}

// The equality filters on plain top-level values of a query, as a map the stored rows must
// contain; nothing when the query has none. Integers match stored doubles of equal value
// (jsonb compares numbers by value), so no row the query matches is left out.
std::optional<docdb::Map> narrowing(const docdb::Query &query)
{
    docdb::Map narrowing;
    for (const auto &filter : query.filters) {
        if (filter.op != docdb::FilterOp::Equal || filter.field.contains(QLatin1Char('.'))
            || filter.field.startsWith(QLatin1Char('$')) || narrowing.contains(filter.field))
            continue;
        const docdb::Value &value = filter.value;
        const bool plain = value.isBool() || value.isInteger()
            || (value.isString() && !value.toString().contains(QChar(u'\0')));
        if (plain)
            narrowing.insert(filter.field, value);
    }
    if (narrowing.isEmpty())
        return std::nullopt;
    return narrowing;
}

// The documents a commit writes, in the order first written, and those it must find unchanged.
struct CommitTargets {
    explicit CommitTargets(const CommitRequest &request)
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
};

CloudError tooManyAttempts()
{
    return CloudError::store(codes::aborted, QStringLiteral("The commit met concurrent changes too many times."));
}

} // namespace

struct DocumentDatabase::ReadRows {
    QStringList paths;
    QHash<QString, StoredRow> rows;
    std::optional<qint64> clockMicros; // none when no path was asked
    std::optional<qint64> appliedAtMicros; // the commit id was applied then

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

DocumentDatabase::ReadRows DocumentDatabase::readRows(const QStringList &paths, const QString &commitId)
{
    const PgResult result = m_pg.exec(m_sql.readRows.constData(),
                                      {jsonList(paths), commitId.isNull() ? PgParam() : PgParam(commitId.toUtf8())});
    ReadRows read;
    read.paths = paths;
    for (int i = 0; i < result.rows(); ++i) {
        if (i == 0) {
            read.clockMicros = result.int64(0, 3);
            if (!result.isNull(0, 4))
                read.appliedAtMicros = result.int64(0, 4);
        }
        if (result.isNull(i, 1))
            continue;
        StoredRow row;
        row.revision = result.int64(i, 1);
        if (!result.isNull(i, 2))
            row.data = JsonValueCodec::decode(result.bytes(i, 2));
        read.rows.insert(result.text(i, 0), row);
    }
    return read;
}

QList<StoredDocument> DocumentDatabase::read(const QStringList &paths)
{
    for (const auto &path : paths)
        docdb::paths::documentSegments(path);
    return readRows(paths, QString()).documents();
}

QList<StoredDocument> DocumentDatabase::query(const docdb::Query &query)
{
    const docdb::QueryMatcher matcher(query);
    const std::optional<docdb::Map> narrowed = narrowing(query);
    const PgResult result = narrowed
        ? m_pg.exec(m_sql.narrowedCollection.constData(),
                    {query.collectionPath.toUtf8(), JsonValueCodec::encode(*narrowed)})
        : m_pg.exec(m_sql.collection.constData(), {query.collectionPath.toUtf8()});
    QHash<QString, qint64> revisions;
    QList<docdb::DocumentSnapshot> matching;
    for (int i = 0; i < result.rows(); ++i) {
        const QString path = result.text(i, 0);
        auto data = decodeOrSkip(path, result.bytes(i, 2));
        if (!data || !matcher.matches(*data))
            continue;
        revisions.insert(path, result.int64(i, 1));
        matching.append(docdb::DocumentSnapshot{path, true, std::move(*data), {}});
    }
    matcher.orderAndLimit(matching);
    QList<StoredDocument> answer;
    answer.reserve(matching.size());
    for (auto &doc : matching)
        answer.append(StoredDocument{doc.path, revisions.value(doc.path), std::move(doc.data)});
    return answer;
}

CommitResult DocumentDatabase::commit(const CommitRequest &request, const Authorize &authorize)
{
    // An empty id would make every later commit without one look applied already.
    if (request.commitId.isEmpty() || request.commitId.size() > maxCommitIdLength)
        throw CloudError::store(codes::invalidArgument,
                                QStringLiteral("A commit id has 1 to %1 characters.").arg(maxCommitIdLength));
    for (const auto &write : request.writes)
        docdb::WriteApplier::validate(write);
    for (const auto &precondition : request.preconditions)
        docdb::paths::documentSegments(precondition.path);
    const QByteArray paths = jsonList(CommitTargets(request).paths);
    for (int attempt = 1; attempt <= planAttempts; ++attempt) {
        try {
            // After meeting a concurrent change, the rows are locked from the read to the
            // commit, so that commits queued on one document each get through in turn.
            auto result = attempt == 1 ? attemptCommit(request, authorize) : m_pg.transaction([&] {
                m_pg.exec(m_sql.lockRows.constData(), {paths});
                return attemptCommit(request, authorize);
            });
            if (result)
                return *result;
        } catch (const CloudError &) {
            // Chosen to break a deadlock (a commit sent twice at once can meet itself): tried again.
            const QByteArray &state = m_pg.lastSqlState();
            if (state != "40P01" && state != "40001")
                throw;
        }
    }
    throw tooManyAttempts();
}

std::optional<CommitResult> DocumentDatabase::attemptCommit(const CommitRequest &request, const Authorize &authorize)
{
    const CommitTargets targets(request);
    const auto alreadyApplied = [&](std::optional<qint64> sequence, qint64 appliedAtMicros) {
        CommitResult result;
        result.status = CommitResult::Status::AlreadyApplied;
        result.serverTime = docdb::Timestamp{appliedAtMicros};
        result.sequence = sequence ? *sequence : lastSequence();
        result.documents = read(targets.written);
        return result;
    };

    const ReadRows rows = readRows(targets.paths, request.commitId);
    // Sent again after a lost answer: the documents may have moved on since, so nothing
    // below (preconditions, rules) applies to it any more.
    if (rows.appliedAtMicros)
        return alreadyApplied(std::nullopt, *rows.appliedAtMicros);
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
            plan.emplace(request.writes, rows.rows, docdb::Timestamp{rows.clockMicros.value_or(0)});
        } catch (const CloudError &error) {
            planError = error;
        }
    }
    if (plan)
        authorize(plan->plannedWrites());

    // Without a plan, the function only checks: the commit id may have been applied by a
    // commit still running when the documents were read, or what was read may have moved.
    std::optional<PgResult> sent;
    try {
        sent.emplace(m_pg.exec(m_sql.commit.constData(),
                               {request.commitId.toUtf8(), revisionList(targets.preconditions), revisionList(planned),
                                plan ? PgParam(dataList(*plan)) : PgParam(), plan ? PgParam(fieldsList(*plan)) : PgParam(),
                                rows.clockMicros ? PgParam(QByteArray::number(*rows.clockMicros)) : PgParam(),
                                notifyChannel()}));
    } catch (const CloudError &) {
        // A document created meanwhile by a writer that does not lock absent paths.
        if (m_pg.lastSqlState() == "23505")
            return std::nullopt;
        throw;
    }
    const PgResult &answer = *sent;
    const QByteArrayView status = answer.bytes(0, 0);
    if (status == "applied") {
        CommitResult result;
        result.status = CommitResult::Status::Applied;
        result.sequence = answer.int64(0, 1);
        result.serverTime = docdb::Timestamp{answer.int64(0, 2)};
        result.documents = plan->storedAfter();
        return result;
    }
    if (status == "again")
        return alreadyApplied(answer.int64(0, 1), answer.int64(0, 2));
    if (status == "conflict") {
        CommitResult result;
        result.status = CommitResult::Status::Conflict;
        QStringList required;
        for (const auto &precondition : targets.preconditions) {
            if (!required.contains(precondition.first))
                required.append(precondition.first);
        }
        result.documents = read(required);
        return result;
    }
    if (status == "holds" && planError)
        throw *planError;
    // "changed", or preconditions that failed when read but hold now: planned again.
    return std::nullopt;
}

qint64 DocumentDatabase::lastSequence()
{
    return m_pg.exec(m_sql.lastSequence.constData()).int64(0, 0);
}

ChangeBatch DocumentDatabase::readChanges(const char *sql, const QList<std::optional<QByteArray>> &params,
                                          qint64 since, std::optional<int> limit)
{
    const PgResult result = m_pg.exec(sql, params);
    ChangeBatch batch;
    const bool empty = result.isNull(0, 0);
    const qint64 oldest = empty ? 0 : result.int64(0, 0);
    const qint64 newest = empty ? 0 : result.int64(0, 1);
    // Pruned past what the reader saw, or a position this log never reached (another database).
    batch.complete = !(oldest > since + 1) && since <= newest;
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
        batch.changes.append(std::move(change));
    }
    const bool cut = limit && batch.changes.size() >= *limit;
    batch.last = cut ? batch.changes.constLast().sequence : newest;
    return batch;
}

ChangeBatch DocumentDatabase::changesSince(qint64 since, int limit)
{
    if (limit <= 0)
        throw CloudError::store(codes::invalidArgument, QStringLiteral("A batch of changes holds at least one."));
    return readChanges(m_sql.changesSince.constData(), {QByteArray::number(since), QByteArray::number(limit)}, since,
                       limit);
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
