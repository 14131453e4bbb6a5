#pragma once

#include "query_matcher.h"
#include "snapshot.h"

#include <QHash>

#include <optional>

namespace docdb {

// The answer of a listened query, kept up to date from the documents that change: a
// document enters, leaves or moves in the answer without the collection being read again.
class LiveQuery {
public:
    explicit LiveQuery(QueryMatcher matcher) : m_matcher(std::move(matcher)) {}

    const QueryMatcher &matcher() const { return m_matcher; }
    const QList<DocumentSnapshot> &docs() const { return m_docs; }

    // A complete answer, read in full.
    void reset(QList<DocumentSnapshot> answer) { m_docs = std::move(answer); }

    enum class Outcome {
        Unchanged, // no changed document is or was in the answer
        Changed,
        ReadAgain, // a document left or moved in an answer cut by its limit: read it in full
    };
    // Applies changed documents (nullopt: gone); documents of other collections are ignored.
    Outcome apply(const QHash<QString, std::optional<Map>> &changed);

    // True when the answer holds one of the paths.
    bool holdsAny(const QHash<QString, std::optional<Map>> &paths) const;

private:
    // With neither order nor limit the answer is in id order: each changed document is
    // found, and put in its place, by a binary search instead of a walk and a sort.
    Outcome applyInIdOrder(const QHash<QString, std::optional<Map>> &changed);

    QueryMatcher m_matcher;
    QList<DocumentSnapshot> m_docs;
};

} // namespace docdb
