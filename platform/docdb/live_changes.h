#pragma once

#include "query_matcher.h"
#include "snapshot.h"

#include <QHash>

#include <optional>

namespace docdb {

// The answer of a query listened to for its changes only: the paths it holds with a digest of
// each document, not the documents. What enters or changes is passed on with its data, what
// leaves by its path, so a listener of thousands of documents keeps a few bytes for each; a
// document written again unchanged, or read again by a complete answer, is not passed on.
class LiveChanges {
public:
    explicit LiveChanges(QueryMatcher matcher) : m_matcher(std::move(matcher)) {}

    const QueryMatcher &matcher() const { return m_matcher; }
    qsizetype held() const { return m_digests.size(); }

    // A complete answer read afresh: every document of it, and the paths it no longer holds.
    QuerySnapshot reset(const QList<DocumentSnapshot> &answer);
    // Applies changed documents (nullopt: gone); documents of other collections are ignored.
    QuerySnapshot apply(const QHash<QString, std::optional<Map>> &changed);

private:
    QueryMatcher m_matcher;
    QHash<QString, size_t> m_digests;
};

// A changes-only snapshot that tells nothing.
inline bool tellsNothing(const QuerySnapshot &snapshot)
{
    return snapshot.changedDocs.isEmpty() && snapshot.leftPaths.isEmpty();
}

} // namespace docdb
