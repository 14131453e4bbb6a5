/*
 * Keeps rows in a list ordered by last use, with a hash from path to list position, bounded by
 * estimated bytes. One mutex guards list, hash and byte count, which have to change together.
 * Lookups move an entry to the front, storing evicts from the back, and removals go through
 * eraseLocked, which expects the mutex to be held.
 */
#include "document_cache.h"

#include <QMap>

namespace server {

// A decoded document takes about eight times its JSON text (map nodes, UTF-16 text, values),
// as measured on an order.
qsizetype DocumentCache::estimatedBytes(qsizetype pathChars, qsizetype jsonBytes)
{
    // A path of 20 characters with 1000 bytes of JSON counts as 128 + 80 + 8000 = 8208.
    return 128 + pathChars * 2 * 2 + jsonBytes * 8;
}

DocumentCache::DocumentCache(qsizetype capacityBytes) : m_capacity(capacityBytes) {}

std::shared_ptr<DocumentCache> DocumentCache::shared(const QString &identity)
{
    static std::mutex registryMutex;
    static QHash<QString, std::weak_ptr<DocumentCache>> registry;
    const std::lock_guard lock(registryMutex);
    // The registry holds weak pointers, so lock() gives null once the last user of a cache has
    // gone.
    std::shared_ptr<DocumentCache> cache = registry.value(identity).lock();
    if (!cache) {
        // Caches of tables no longer used go with their last user.
        registry.removeIf([](const auto &entry) { return entry.value().expired(); });
        cache = std::make_shared<DocumentCache>(defaultCapacityBytes);
        registry.insert(identity, cache);
    }
    return cache;
}

std::optional<StoredRow> DocumentCache::find(const QString &path)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_index.constFind(path);
    if (found == m_index.cend())
        return std::nullopt;
    // splice relinks the node in place, so the iterator kept in the hash stays valid.
    m_entries.splice(m_entries.begin(), m_entries, *found);
    return (*found)->row;
}

void DocumentCache::store(const QString &path, const StoredRow &row, qsizetype jsonBytes)
{
    const qsizetype bytes = estimatedBytes(path.size(), jsonBytes);
    const std::lock_guard lock(m_mutex);
    if (const auto found = m_index.constFind(path); found != m_index.cend()) {
        if ((*found)->row.revision > row.revision)
            return;
        // Removed before the size test, so that a newer version too large to keep does not leave
        // the older one behind.
        eraseLocked(*found);
    }
    // One document may not push out most of the others.
    if (bytes > m_capacity / 8)
        return;
    while (m_used + bytes > m_capacity && !m_entries.empty())
        eraseLocked(std::prev(m_entries.end()));
    m_entries.push_front(Entry{path, row, bytes});
    m_index.insert(path, m_entries.begin());
    m_used += bytes;
}

void DocumentCache::forget(const QString &path)
{
    const std::lock_guard lock(m_mutex);
    if (const auto found = m_index.constFind(path); found != m_index.cend())
        eraseLocked(*found);
}

void DocumentCache::forgetOlderThan(const QString &path, qint64 revision)
{
    const std::lock_guard lock(m_mutex);
    // An entry at exactly `revision` stays.
    if (const auto found = m_index.constFind(path); found != m_index.cend() && (*found)->row.revision < revision)
        eraseLocked(*found);
}

qsizetype DocumentCache::usedBytes() const
{
    const std::lock_guard lock(m_mutex);
    return m_used;
}

qsizetype DocumentCache::size() const
{
    const std::lock_guard lock(m_mutex);
    return qsizetype(m_entries.size());
}

void DocumentCache::eraseLocked(Entries::iterator entry)
{
    m_used -= entry->bytes;
    // The key is read from the entry itself, so the hash is cleared before the node is erased.
    m_index.remove(entry->path);
    m_entries.erase(entry);
}

} // namespace server
