#pragma once

#include "index_keys.h"
#include "platform/docdb/query_matcher.h"
#include "sqlite_statement.h"

#include <functional>
#include <optional>

namespace docdb {

// The query index kept in the file: one row per (collection, top-level field, key,
// document), written in the same transaction as the document, so that a query reads
// the few documents it answers instead of the collection.
class SqliteFieldIndex {
public:
    // Gives a candidate document's path.
    using Visitor = std::function<void(const QString &path)>;

    // Brings the index to the current version inside the caller's write transaction, then
    // indexes every document whose rows are missing or older than the document: files of
    // earlier versions, a dropped index, or writes of an older program.
    static void prepare(sqlite3 *db);

    explicit SqliteFieldIndex(sqlite3 *db);

    // Replaces the document's rows: `before` as packed beside the old document.
    void replace(const QString &collection, const QString &path, const QList<IndexEntry> &before,
                 const QList<IndexEntry> &after);

    // Visits the documents of the collection that the query's most selective indexed
    // filter can pass; false, visiting nothing, when no filter can use the index. When the
    // query is limited and first ordered by that filter's field, the candidates come in that
    // order and the visit ends once `enough` says so and the field's key moves on: a page
    // read from a long collection costs the page, not what lies beyond it.
    bool visitCandidates(const QueryMatcher &matcher, const Visitor &visit, const std::function<bool()> &enough = {});

    // Whether visitCandidates gives this query's candidates in the order of its answer.
    bool visitsInAnswerOrder(const QueryMatcher &matcher);

private:
    struct Plan {
        QString field;
        QList<IndexKeys::Range> ranges;
        // One range over the field's own value (not its elements): another such filter of
        // the field narrows it to what lies in both.
        bool valueRange = false;
    };
    std::optional<Plan> choosePlan(const QueryMatcher &matcher);
    // Whether the plan's keys come in the order of the query's answer.
    static bool inAnswerOrder(const QueryMatcher &matcher, const Plan &plan);
    qint64 countUpTo(const QString &collection, const Plan &plan, qint64 cap);

    SqliteStatement m_insert;
    SqliteStatement m_delete;
    SqliteStatement m_count;
    SqliteStatement m_candidates;
    SqliteStatement m_orderedCandidates;
};

} // namespace docdb
