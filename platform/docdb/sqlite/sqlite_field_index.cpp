#include "sqlite_field_index.h"

#include "platform/docdb/cloud_error.h"
#include "platform/docdb/value_codec.h"
#include "sqlite_schema.h"

#include <algorithm>
#include <vector>

namespace docdb {

using sqliteSchema::exec;
using sqliteSchema::hasColumn;
using sqliteSchema::scalar;

namespace {

// PRAGMA user_version of a file whose documents are indexed.
constexpr int indexedSchemaVersion = 2;
// Documents indexed per step when catching up, so a large file is not held in memory.
constexpr int catchUpBatch = 500;
// Counting a filter's candidates stops here: enough to tell a selective filter.
constexpr qint64 countCap = 5000;

struct Unindexed {
    QString path;
    QString collection;
    QByteArray data;
    QByteArray packed;
};

std::vector<Unindexed> nextUnindexed(SqliteStatement &select)
{
    std::vector<Unindexed> rows;
    while (select.step()) {
        rows.push_back({select.text(0), select.text(1), select.blob(2).toByteArray(), select.blob(3).toByteArray()});
    }
    return rows;
}

// Indexes every document whose rows lag behind it, in batches.
void catchUp(sqlite3 *db)
{
    SqliteStatement select(db, "SELECT path, collection, data, index_keys FROM documents"
                               " WHERE indexed_revision IS NOT revision LIMIT ?1");
    SqliteStatement mark(db, "UPDATE documents SET index_keys = ?2, indexed_revision = revision WHERE path = ?1");
    SqliteFieldIndex index(db);
    for (;;) {
        select.bind(1, catchUpBatch);
        const std::vector<Unindexed> rows = nextUnindexed(select);
        if (rows.empty())
            return;
        for (const auto &row : rows) {
            QList<IndexEntry> before;
            try {
                before = IndexKeys::unpack(row.packed);
            } catch (const CloudError &) {
                SqliteStatement purge(db, "DELETE FROM field_index WHERE collection = ?1 AND path = ?2");
                purge.bind(1, row.collection).bind(2, row.path).run();
            }
            const QList<IndexEntry> after = IndexKeys::ofEncoded(row.data);
            index.replace(row.collection, row.path, before, after);
            mark.bind(1, row.path).bindBlob(2, IndexKeys::pack(after)).run();
        }
    }
}

} // namespace

void SqliteFieldIndex::prepare(sqlite3 *db)
{
    if (!hasColumn(db, "documents", "index_keys"))
        exec(db, "ALTER TABLE documents ADD COLUMN index_keys BLOB");
    if (!hasColumn(db, "documents", "indexed_revision"))
        exec(db, "ALTER TABLE documents ADD COLUMN indexed_revision INTEGER");
    const bool hadIndex = scalar(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'field_index'");
    exec(db, "CREATE TABLE IF NOT EXISTS field_index ("
             " collection TEXT NOT NULL, field TEXT NOT NULL, key BLOB NOT NULL, path TEXT NOT NULL,"
             " PRIMARY KEY (collection, field, key, path)) WITHOUT ROWID");
    // Rows whose index lags: written by an older program, or never indexed. Small, so
    // finding them at opening costs nothing on an up-to-date file.
    exec(db, "CREATE INDEX IF NOT EXISTS documents_unindexed ON documents(path)"
             " WHERE indexed_revision IS NOT revision");
    if (!hadIndex || scalar(db, "PRAGMA user_version") < indexedSchemaVersion) {
        exec(db, "DELETE FROM field_index");
        exec(db, "UPDATE documents SET index_keys = NULL, indexed_revision = NULL WHERE indexed_revision IS NOT NULL");
        exec(db, QStringLiteral("PRAGMA user_version = %1").arg(indexedSchemaVersion).toUtf8().constData());
    }
    if (scalar(db, "SELECT EXISTS (SELECT 1 FROM documents WHERE indexed_revision IS NOT revision)"))
        catchUp(db);
}

SqliteFieldIndex::SqliteFieldIndex(sqlite3 *db)
    : m_insert(db, "INSERT OR IGNORE INTO field_index(collection, field, key, path) VALUES (?1, ?2, ?3, ?4)"),
      m_delete(db, "DELETE FROM field_index WHERE collection = ?1 AND field = ?2 AND key = ?3 AND path = ?4"),
      m_count(db, "SELECT count(*) FROM (SELECT 1 FROM field_index"
                  " WHERE collection = ?1 AND field = ?2 AND key >= ?3 AND key < ?4 LIMIT ?5)"),
      m_candidates(db, "SELECT path FROM field_index WHERE collection = ?1 AND field = ?2 AND key >= ?3 AND key < ?4"),
      m_orderedCandidates(db, "SELECT path, key FROM field_index WHERE collection = ?1 AND field = ?2 AND key >= ?3"
                              " AND key < ?4 ORDER BY key, path")
{
}

void SqliteFieldIndex::replace(const QString &collection, const QString &path, const QList<IndexEntry> &before,
                               const QList<IndexEntry> &after)
{
    // Both lists are sorted: only the entries that differ touch the table.
    auto b = before.cbegin();
    auto a = after.cbegin();
    while (b != before.cend() || a != after.cend()) {
        if (a == after.cend() || (b != before.cend() && *b < *a)) {
            m_delete.bind(1, collection).bind(2, b->field).bindBlob(3, b->key).bind(4, path).run();
            ++b;
        } else if (b == before.cend() || *a < *b) {
            m_insert.bind(1, collection).bind(2, a->field).bindBlob(3, a->key).bind(4, path).run();
            ++a;
        } else {
            ++a;
            ++b;
        }
    }
}

qint64 SqliteFieldIndex::countUpTo(const QString &collection, const Plan &plan, qint64 cap)
{
    qint64 total = 0;
    for (const auto &range : plan.ranges) {
        total += m_count.bind(1, collection)
                     .bind(2, plan.field)
                     .bindBlob(3, range.low)
                     .bindBlob(4, range.high)
                     .bind(5, cap - total)
                     .scalar();
        if (total >= cap)
            break;
    }
    return total;
}

std::optional<SqliteFieldIndex::Plan> SqliteFieldIndex::choosePlan(const QueryMatcher &matcher)
{
    const QString &collection = matcher.query().collectionPath;
    std::optional<Plan> best;
    qint64 bestCount = 0;
    QList<Plan> plans;
    for (const auto &filter : matcher.query().filters) {
        auto ranges = IndexKeys::rangesFor(filter);
        if (!ranges)
            continue;
        // Two bounds of one field (a day: ">= its start" and "< the next") read what lies
        // between them, not all that lies beyond either.
        const bool valueRange = ranges->size() == 1 && filter.op != FilterOp::ArrayContains;
        const auto sameField = std::find_if(plans.begin(), plans.end(), [&](const Plan &plan) {
            return valueRange && plan.valueRange && plan.field == filter.field;
        });
        if (sameField == plans.end()) {
            plans.append(Plan{filter.field, std::move(*ranges), valueRange});
            continue;
        }
        IndexKeys::Range &kept = sameField->ranges.front();
        kept.low = std::max(kept.low, ranges->front().low);
        kept.high = std::min(kept.high, ranges->front().high);
        if (!(kept.low < kept.high))
            kept.high = kept.low; // nothing lies between
    }
    if (plans.size() <= 1)
        return plans.isEmpty() ? std::nullopt : std::optional<Plan>(plans.front());
    // Counted up to a cap; the filters that all reach it are counted again with a larger one,
    // else a broad filter ("isClosed" true) listed first wins over a narrow one past the cap.
    for (qint64 cap = countCap;; cap *= 8) {
        QList<Plan> atCap;
        for (const auto &plan : std::as_const(plans)) {
            const qint64 count = countUpTo(collection, plan, cap);
            if (count >= cap)
                atCap.append(plan);
            else if (!best || count < bestCount) {
                best = plan;
                bestCount = count;
            }
        }
        if (best || atCap.size() == 1)
            return best ? best : atCap.front();
        plans = std::move(atCap);
    }
}

bool SqliteFieldIndex::inAnswerOrder(const QueryMatcher &matcher, const Plan &plan)
{
    const Query &query = matcher.query();
    return query.limit && plan.valueRange && plan.ranges.size() == 1 && !query.orderBy.isEmpty()
        && query.orderBy.first().field == plan.field && !query.orderBy.first().descending;
}

bool SqliteFieldIndex::visitsInAnswerOrder(const QueryMatcher &matcher)
{
    const auto plan = choosePlan(matcher);
    return plan && inAnswerOrder(matcher, *plan);
}

bool SqliteFieldIndex::visitCandidates(const QueryMatcher &matcher, const Visitor &visit,
                                       const std::function<bool()> &enough)
{
    const auto plan = choosePlan(matcher);
    if (!plan)
        return false;
    const QString &collection = matcher.query().collectionPath;
    if (enough && inAnswerOrder(matcher, *plan)) {
        // Keys are coarse (several values can share one): every candidate of the key that made
        // the answer enough is still visited, so that the matcher orders them.
        const IndexKeys::Range &range = plan->ranges.front();
        SqliteStatement &ordered = m_orderedCandidates;
        ordered.bind(1, collection).bind(2, plan->field).bindBlob(3, range.low).bindBlob(4, range.high);
        std::optional<QByteArray> lastKey;
        try {
            while (ordered.step()) {
                const QByteArrayView key = ordered.blob(1);
                if (lastKey && key != QByteArrayView(*lastKey))
                    break;
                visit(ordered.text(0));
                if (!lastKey && enough())
                    lastKey = key.toByteArray();
            }
        } catch (...) {
            ordered.reset();
            throw;
        }
        ordered.reset();
        return true;
    }
    // A document has one value key per field, so the ranges of an "in" never repeat one.
    for (const auto &range : plan->ranges) {
        m_candidates.bind(1, collection).bind(2, plan->field).bindBlob(3, range.low).bindBlob(4, range.high);
        try {
            while (m_candidates.step()) {
                visit(m_candidates.text(0));
            }
        } catch (...) {
            m_candidates.reset();
            throw;
        }
    }
    return true;
}

} // namespace docdb
