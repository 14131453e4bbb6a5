/*
 * Shares the documents the rules read between worker threads, under one mutex, and gives each
 * request its own view on top. A reader notes the generation before its database read and hands it
 * back to fill(), which drops the content if a change batch or a clear() came in between.
 */
#include "rule_document_cache.h"

#include "server/store/document_database.h"

namespace server::net {

// Two levels of optional: an empty outer one means not cached, an empty inner one means cached as
// a document that does not exist.
std::optional<RuleDocumentCache::Content> RuleDocumentCache::find(const QString &path) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_documents.constFind(path);
    if (it == m_documents.constEnd())
        return std::nullopt;
    return *it;
}

quint64 RuleDocumentCache::generation() const
{
    std::lock_guard lock(m_mutex);
    return m_generation;
}

void RuleDocumentCache::fill(const QString &path, const Content &content, quint64 generationAtRead)
{
    std::lock_guard lock(m_mutex);
    if (generationAtRead == m_generation && !m_documents.contains(path))
        insert(path, content);
}

bool RuleDocumentCache::wants(const QString &path, const std::function<bool(const QString &)> &keep) const
{
    if (keep(path))
        return true;
    std::lock_guard lock(m_mutex);
    return m_documents.contains(path);
}

void RuleDocumentCache::applyChanges(const QList<Change> &changes, const std::function<bool(const QString &)> &keep,
                                     const QStringList &unread)
{
    std::lock_guard lock(m_mutex);
    // Raised under the same lock as the new contents, so fill() sees both or neither.
    ++m_generation;
    for (const Change &change : changes) {
        const QString &path = change.document.path;
        // Here `keep` runs with the lock held, unlike in wants(). It must not call back into this
        // cache, as std::mutex is not recursive.
        if (m_documents.contains(path) || keep(path))
            insert(path, change.document.data);
    }
    for (const QString &path : unread)
        m_documents.remove(path);
}

void RuleDocumentCache::clear()
{
    std::lock_guard lock(m_mutex);
    ++m_generation;
    m_documents.clear();
}

// The caller must hold m_mutex. Replacing a document already kept does not empty a full cache;
// only a new path does.
void RuleDocumentCache::insert(const QString &path, const Content &content)
{
    if (m_documents.size() >= maxDocuments && !m_documents.contains(path))
        m_documents.clear();
    m_documents.insert(path, content);
}

DatabaseRuleLookup::DatabaseRuleLookup(DocumentDatabase &database, RuleDocumentCache *cache)
    : m_database(database), m_cache(cache)
{
}

std::optional<docdb::Map> DatabaseRuleLookup::document(const QString &path)
{
    // Asked before the shared cache, so one request keeps seeing the same content even if the feed
    // changes it meanwhile.
    if (const auto it = m_read.constFind(path); it != m_read.constEnd())
        return *it;
    if (m_cache) {
        if (auto kept = m_cache->find(path))
            return *m_read.insert(path, *kept);
    }
    // Taken before the read: taken after it, a change landing in between would go unnoticed and
    // old content would be kept as current.
    const quint64 generation = m_cache ? m_cache->generation() : 0;
    const QList<StoredDocument> read = m_database.read({path});
    RuleDocumentCache::Content content = read.isEmpty() ? std::nullopt : read.first().data;
    if (m_cache)
        m_cache->fill(path, content, generation);
    return *m_read.insert(path, content);
}

} // namespace server::net
