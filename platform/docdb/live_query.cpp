/*
 * Keeps the documents of a query's answer current as changes arrive, and tells the caller whether
 * the answer changed or has to be read in full. An unordered, unlimited query is patched in place
 * by binary search; otherwise the changed documents are taken out, those that match are put back,
 * and the whole is ordered again.
 */
#include "live_query.h"

#include "document_path.h"

#include <algorithm>

namespace docdb {

LiveQuery::Outcome LiveQuery::apply(const QHash<QString, std::optional<Map>> &changed)
{
    const QString &collectionPath = m_matcher.query().collectionPath;
    if (m_matcher.query().orderBy.isEmpty() && !m_matcher.query().limit)
        return applyInIdOrder(changed);
    const auto limit = m_matcher.query().limit;
    // Below its limit the answer holds every matching document, so it is exact after the
    // changes; at its limit a document that leaves or moves may let in one never read.
    const bool cut = limit && m_docs.size() >= *limit;
    // Each changed document is taken out first, whatever became of it, so that one that still
    // matches is not held twice once it is appended below.
    const auto removed = std::remove_if(m_docs.begin(), m_docs.end(),
                                        [&changed](const DocumentSnapshot &d) { return changed.contains(d.path); });
    const bool lost = removed != m_docs.end();
    m_docs.erase(removed, m_docs.end());
    // With a limit of 3 and a, b, c held, losing c makes room for a fourth match that was never
    // read. The removed documents are already gone from m_docs here, so it stays incomplete until
    // reset().
    if (cut && lost)
        return Outcome::ReadAgain;
    bool entered = false;
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        if (it.value() && paths::parentCollection(it.key()) == collectionPath && m_matcher.matches(*it.value())) {
            m_docs.append(DocumentSnapshot{it.key(), true, *it.value(), {}});
            entered = true;
        }
    }
    if (!lost && !entered)
        return Outcome::Unchanged;
    m_matcher.orderAndLimit(m_docs);
    return Outcome::Changed;
}

LiveQuery::Outcome LiveQuery::applyInIdOrder(const QHash<QString, std::optional<Map>> &changed)
{
    const QString &collectionPath = m_matcher.query().collectionPath;
    bool touched = false;
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        if (paths::parentCollection(it.key()) != collectionPath)
            continue;
        const QString id = it.key().section(QLatin1Char('/'), -1);
        // The search relies on m_docs being sorted by id, which reset() has to be given and the
        // insertion below preserves. It yields either the document itself or the place where it
        // belongs.
        const auto place = std::lower_bound(m_docs.begin(), m_docs.end(), id,
                                            [](const DocumentSnapshot &d, const QString &wanted) { return d.id() < wanted; });
        const bool held = place != m_docs.end() && place->path == it.key();
        const bool enters = it.value() && m_matcher.matches(*it.value());
        if (held && enters)
            place->data = *it.value();
        else if (held)
            m_docs.erase(place);
        else if (enters)
            m_docs.insert(place, DocumentSnapshot{it.key(), true, *it.value(), {}});
        touched = touched || held || enters;
    }
    return touched ? Outcome::Changed : Outcome::Unchanged;
}

bool LiveQuery::holdsAny(const QHash<QString, std::optional<Map>> &paths) const
{
    return std::any_of(m_docs.cbegin(), m_docs.cend(), [&paths](const DocumentSnapshot &d) { return paths.contains(d.path); });
}

} // namespace docdb
