#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <atomic>
#include <list>
#include <mutex>
#include <optional>

namespace server::net {

// The encoded form of large documents (a Doc, as answers and pushes carry it), by path (with
// its table's incarnation), at the revision it was read: a device asking again for an unchanged document costs a check of its
// revision, not a read, a decoding and an encoding of it. Shared by the workers; bounded in
// bytes, the least recently used going first. Only documents whose read rules do not look at
// their data may be answered from here (see AccessPolicy::readSeesData).
class AnswerCache {
public:
    explicit AnswerCache(qsizetype capacityBytes);

    // Smaller documents cost less to read again than to keep.
    static constexpr qsizetype minimumBytes = 64 * 1024;

    struct Entry {
        qint64 revision = 0;
        QByteArray bytes;
    };
    std::optional<Entry> find(const QString &path);
    // Kept when at least minimumBytes and at most a quarter of the capacity; an entry at a
    // newer revision stays (a read may end after another that saw a later write).
    void store(const QString &path, const Entry &entry);
    // Counted in the server's memory budget; safe from any thread.
    qsizetype usedBytes() const { return m_used.load(std::memory_order_relaxed); }

    // Large documents encoded for reads that came here, and encodings taken from here instead.
    void noteEncoded() { m_encoded.fetch_add(1, std::memory_order_relaxed); }
    void noteReused() { m_reused.fetch_add(1, std::memory_order_relaxed); }
    qint64 encoded() const { return m_encoded.load(std::memory_order_relaxed); }
    qint64 reused() const { return m_reused.load(std::memory_order_relaxed); }

private:
    struct Kept {
        QString path;
        Entry entry;
    };
    using Entries = std::list<Kept>; // most recently used first

    void eraseLocked(Entries::iterator kept);

    const qsizetype m_capacity;
    std::mutex m_mutex;
    Entries m_entries;
    QHash<QString, Entries::iterator> m_index;
    std::atomic<qsizetype> m_used{0};
    std::atomic<qint64> m_encoded{0};
    std::atomic<qint64> m_reused{0};
};

} // namespace server::net
