/*
 * Keeps encoded documents in a mutex-guarded list ordered by last use, with a hash from path to
 * list position. Finding an entry moves it to the front and storing evicts from the back. The
 * caller compares the returned revision with the current one.
 */
#include "answer_cache.h"

namespace server::net {

namespace {

// Charges the path twice, for the list and the index, at two bytes a character: 100 characters and
// 70000 bytes count as 128 + 400 + 70000 = 70528.
qsizetype entryBytes(const QString &path, const QByteArray &bytes)
{
    return 128 + path.size() * 2 * 2 + bytes.size();
}

} // namespace

AnswerCache::AnswerCache(qsizetype capacityBytes) : m_capacity(capacityBytes) {}

std::optional<AnswerCache::Entry> AnswerCache::find(const QString &path)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_index.constFind(path);
    if (found == m_index.cend())
        return std::nullopt;
    m_entries.splice(m_entries.begin(), m_entries, *found);
    return (*found)->entry;
}

void AnswerCache::store(const QString &path, const Entry &entry)
{
    const qsizetype bytes = entryBytes(path, entry.bytes);
    if (entry.bytes.size() < minimumBytes || bytes > m_capacity / 4)
        return;
    const std::lock_guard lock(m_mutex);
    if (const auto found = m_index.constFind(path); found != m_index.cend()) {
        if ((*found)->entry.revision > entry.revision)
            return;
        eraseLocked(*found);
    }
    while (m_used.load(std::memory_order_relaxed) + bytes > m_capacity && !m_entries.empty())
        eraseLocked(std::prev(m_entries.end()));
    m_entries.push_front(Kept{path, entry});
    m_index.insert(path, m_entries.begin());
    m_used.fetch_add(bytes, std::memory_order_relaxed);
}

void AnswerCache::eraseLocked(Entries::iterator kept)
{
    // The list node goes last, since kept->path is still read from it by the two steps before.
    m_used.fetch_sub(entryBytes(kept->path, kept->entry.bytes), std::memory_order_relaxed);
    m_index.remove(kept->path);
    m_entries.erase(kept);
}

} // namespace server::net
