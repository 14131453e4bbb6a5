#pragma once

#include "commit_plan.h"

#include <QHash>
#include <QString>

#include <list>
#include <memory>
#include <mutex>
#include <optional>

namespace server {

// The documents the server saw last, shared by its workers, so that a commit can be planned
// without reading them first. Entries may be stale (another server, a commit in flight):
// the commit function checks every planned revision under the row locks, and a stale entry
// only sends the commit back to reading. Bounded: the least recently used go first.
class DocumentCache {
public:
    explicit DocumentCache(qsizetype capacityBytes);

    // One cache per table: `identity` names the database and the table's incarnation, so
    // that a table dropped and made again, or another database, never shares entries.
    static std::shared_ptr<DocumentCache> shared(const QString &identity);
    static constexpr qsizetype defaultCapacityBytes = 32 * 1024 * 1024;
    // The memory a document of that path and JSON size takes once decoded, as counted here.
    static qsizetype estimatedBytes(qsizetype pathChars, qsizetype jsonBytes);

    std::optional<StoredRow> find(const QString &path);
    // `jsonBytes`: the size of the document in its stored JSON form, from which its memory is
    // estimated. An entry at a newer revision stays: revisions of a row only grow, and a read
    // may end after a commit that already stored its result.
    void store(const QString &path, const StoredRow &row, qsizetype jsonBytes);
    void forget(const QString &path);
    // Forgets the entry if it is older than `revision`.
    void forgetOlderThan(const QString &path, qint64 revision);

    // The estimated memory of the entries, never above the capacity.
    qsizetype usedBytes() const;
    // Whether a read answering documents of that estimated memory in all should be kept: one
    // larger than a share of the cache (a restaurant's every print job) would push out the
    // documents commits are planned from, then itself, before any read of it came again.
    bool keepsAnswerOf(qsizetype answerBytes) const { return answerBytes <= m_capacity / 4; }
    qsizetype size() const;

private:
    struct Entry {
        QString path;
        StoredRow row;
        qsizetype bytes = 0;
    };
    using Entries = std::list<Entry>; // most recently used first

    void eraseLocked(Entries::iterator entry);

    const qsizetype m_capacity;
    mutable std::mutex m_mutex;
    Entries m_entries;
    QHash<QString, Entries::iterator> m_index;
    qsizetype m_used = 0;
};

} // namespace server
