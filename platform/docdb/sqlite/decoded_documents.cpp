/*
 * Keeps a hash from path to slot in step with a list of paths in order of use; each slot holds the
 * iterator of its own list node. Finding or keeping a document puts its path in front and stamps
 * it with the current pass, while eviction takes from the back. The running total must stay the
 * sum of the slots' costs.
 */
#include "decoded_documents.h"

namespace docdb {

namespace {

// A decoded document takes several times its encoded size (one tree node per value).
constexpr qsizetype decodedPerEncodedByte = 8;

} // namespace

const DecodedDocuments::Entry *DecodedDocuments::find(const QString &path)
{
    auto it = m_slots.find(path);
    if (it == m_slots.end())
        return nullptr;
    // Splicing relinks the node in place, so the iterator held by the slot stays valid.
    m_uses.splice(m_uses.begin(), m_uses, it->use);
    it->pass = m_pass;
    return &it->entry;
}

void DecodedDocuments::keep(const QString &path, qint64 revision, const Map &data, qsizetype encodedSize)
{
    // The older copy goes first, so it is gone even when the new one is too large to keep.
    forget(path);
    const qsizetype cost = encodedSize * decodedPerEncodedByte;
    if (cost > m_budget)
        return;
    m_uses.push_front(path);
    m_slots.insert(path, Slot{Entry{revision, encodedSize, data}, cost, m_pass, m_uses.begin()});
    m_used += cost;
    evictOverBudget();
}

void DecodedDocuments::forget(const QString &path)
{
    auto it = m_slots.find(path);
    if (it == m_slots.end())
        return;
    m_used -= it->cost;
    m_uses.erase(it->use);
    m_slots.erase(it);
}

void DecodedDocuments::clear()
{
    m_slots.clear();
    m_uses.clear();
    m_used = 0;
}

void DecodedDocuments::evictOverBudget()
{
    while (m_used > m_budget && !m_uses.empty()) {
        const QString oldest = m_uses.back();
        if (m_slots.constFind(oldest)->pass == m_pass) {
            // Everything kept serves this pass: the newest does not stay.
            const QString newest = m_uses.front();
            // The total fitted before this insertion, so dropping the newest is enough.
            forget(newest);
            return;
        }
        forget(oldest);
    }
}

} // namespace docdb
