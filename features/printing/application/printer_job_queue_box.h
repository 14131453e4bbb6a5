#pragma once

#include "features/printing/domain/print_job.h"
#include "features/printing/domain/printer_queued_job.h"

#include "core/time/clock.h"
#include "platform/kvstore/key_value_store.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QSet>

#include <memory>
#include <optional>

namespace printing {

// The device's mirror of the print jobs, the box "printer_jobs_v1": an entry under each
// job's id and markers under prefixed keys. Each key is decoded once per change of it and
// indexed, so that passes over the queue look up instead of walking every kept job. The box
// keeps its own index under `indexKey`, written with every change, so that opening it reads no
// entry: the entries waiting, and how old the oldest sent entry and marker may be.
class PrinterJobQueueBox {
public:
    static inline const QString name = QStringLiteral("printer_jobs_v1");
    static inline const QString hiddenSentPrefix = QStringLiteral("hidden_sent_job::");
    static inline const QString reconciledPrefix = QStringLiteral("reconciled_printed_job::");
    // Written once the printer took a job's bytes, removed once the print is recorded:
    // a lost confirmation is recorded again instead of printing twice.
    static inline const QString sentUnconfirmedPrefix = QStringLiteral("sent_unconfirmed_job::");

    // A job this device made while the server was away, whole, until the store has it: the
    // ticket is printed here meanwhile, and recorded once the server is back.
    static inline const QString heldPrefix = QStringLiteral("held_offline_job::");

    // A list, never a map: earlier versions, which know no such key, take it for no entry.
    static inline const QString indexKey = QStringLiteral("queue_index::v1");

    static constexpr qint64 sentRetentionMicros = 48 * kMicrosPerHour;
    static constexpr qint64 markerRetentionMicros = 14 * 24 * kMicrosPerHour;

    explicit PrinterJobQueueBox(std::shared_ptr<const core::Clock> clock);
    ~PrinterJobQueueBox();
    PrinterJobQueueBox(const PrinterJobQueueBox &) = delete;
    PrinterJobQueueBox &operator=(const PrinterJobQueueBox &) = delete;

    // Follows the box's changes; until then, and once closed, the queue reads as empty and
    // writes are dropped.
    void open(std::shared_ptr<kvstore::Box> box);
    void close();
    bool isOpen() const { return bool(m_box); }
    // For watchers of its changes, which are told after the indexes are up to date.
    kvstore::Box *store() const { return m_box.get(); }

    bool containsKey(const QString &key) const;
    QVariant get(const QString &key) const;
    // The entry under a key, unreadable dates read as now.
    std::optional<PrinterQueuedJob> entryFor(const QString &key) const;
    // Every entry, waiting ones first, then the most recently updated.
    QList<PrinterQueuedJob> snapshot() const;
    // The entries of one table, in the same order: looked up by table, so that a table's page
    // reads its own tickets, not every ticket of the last two days.
    QList<PrinterQueuedJob> snapshotOfTable(const QString &tableId) const;
    // The keys of the table's entries, sorted.
    QStringList keysOfTable(const QString &tableId) const;
    // Whether the key holds an entry of the table.
    bool isOfTable(const QString &key, const QString &tableId) const;
    // The entries not yet sent, the only ones a retry pass looks at.
    const QSet<QString> &unsentKeys() const { return m_unsentKeys; }
    bool hasMarker(const QString &prefix, const QString &id) const;
    // Keys held decoded whole.
    int decodedKeys() const { return int(m_decoded.size()); }
    // When the entry under the key was last updated, if it is a sent one with a readable date.
    std::optional<Instant> sentUpdatedAt(const QString &key) const;
    // Sent entries and markers past their retention, for the caller to remove: what is left is
    // younger, so that the next call reads nothing until the oldest of it is due.
    QStringList expiredKeys(Instant now);
    // Reads the entry's status again, where the index may be behind the box: an earlier version
    // may have changed the entry in place since this one wrote its index.
    void recheck(const QString &key);
    // Every order line of a waiting production ticket is already on a later ticket of the
    // same role that printed: a table merged while the ticket waited, then sent from the
    // table it joined. Printing it would send the dishes twice.
    bool isCoveredByLaterPrintedTicket(const PrintJob &job) const;

    // The jobs kept on the device for the store, by job id.
    std::optional<PrintJob> heldJob(const QString &id) const;
    QStringList heldJobIds() const;
    bool hasHeldJobs() const { return !m_heldIds.isEmpty(); }
    // Kept durably: the only copy of the ticket until the store has it.
    QCoro::Task<void> putHeldJob(PrintJob job);

    QCoro::Task<void> write(QVariantMap puts, QStringList removals, kvstore::Persistence persistence);
    QCoro::Task<void> put(QString key, QVariantMap value);
    QCoro::Task<void> putMarker(QString prefix, QString id, kvstore::Persistence persistence);
    // What the box holds is a mirror of the cloud jobs, rebuilt from them at start: removals
    // need not survive a power cut.
    QCoro::Task<void> removeKey(QString key);

private:
    struct DecodedKey {
        std::optional<PrinterQueuedJob> entry;
        std::optional<Instant> markerWrittenAt;
    };
    const DecodedKey &decodedKey(const QString &key) const;
    // The box told of a change of the key: indexed again when another writer made it.
    void keyChanged(const QString &key);
    // With `findHeld`, also notes the jobs held here.
    void countKeys(bool findHeld);
    // Drops what is cached of the key's value once it changed.
    void forgetCached(const QString &key);
    // Counts the keys and takes the index written with the box's last change when it describes
    // these very keys; else reads every entry's status.
    void indexWhole();
    bool adoptIndex();
    QVariantList indexRecord() const;
    // The index as it is once the key holds `value` (absent: removed), before the box is written.
    void noteWritten(const QString &key, const std::optional<QVariant> &value);
    // Whether the stored value is an entry waiting to be sent (nullopt: not an entry).
    std::optional<bool> waitingInBox(const QString &key) const;
    static std::optional<bool> waiting(const QVariant &status, bool isMap);
    void indexLinesOf(const QString &key) const;
    // Built at the first look-up of a line, then kept up to date: a start needs no line.
    void indexLines() const;
    // Built at the first look-up of a table from each entry's table field alone; the keys
    // changed since are indexed again at the next look-up.
    void indexTables() const;
    void indexTableOf(const QString &key) const;
    static void sortLikeSnapshot(QList<PrinterQueuedJob> &entries);
    static bool isMarkerKey(const QString &key);
    static bool isHeldKey(const QString &key);
    // A job's entry, by its key alone: not a marker, a held job or the index.
    static bool isEntryKey(const QString &key);
    bool isSentEntry(const QString &key) const;
    static quint64 keyHash(const QString &key);
    Instant now() const;

    std::shared_ptr<const core::Clock> m_clock;
    std::shared_ptr<kvstore::Box> m_box;
    QMetaObject::Connection m_changes;
    // The keys decoded whole since they last changed: passes compare instants instead of
    // reading local date texts again.
    mutable QHash<QString, DecodedKey> m_decoded;
    QSet<QString> m_unsentKeys;
    // When each sent entry last changed, read once asked for.
    mutable QHash<QString, Instant> m_sentUpdatedAt;
    QSet<QString> m_heldIds;
    // The box's keys (the index's own aside), counted and summed by a hash of each: an index
    // matching both was written after the last key another version added or removed.
    qsizetype m_keyCount = 0;
    quint64 m_keyDigest = 0;
    // While a write of its own is handed to the box.
    bool m_writing = false;
    // No sent entry was updated, and no marker written, before these (nullopt: unknown).
    std::optional<qint64> m_oldestSent;
    std::optional<qint64> m_oldestMarker;
    // The order lines of the sent entries, once asked for.
    // One pair per line and entry: a line is on one or two tickets, not worth a set each.
    mutable QMultiHash<QString, QString> m_sentKeysByLine;
    mutable QHash<QString, QStringList> m_linesOfSentKey;
    mutable bool m_linesIndexed = false;
    mutable QMultiHash<QString, QString> m_keysByTable;
    mutable QHash<QString, QString> m_tableOfKey;
    mutable QSet<QString> m_keysToIndexByTable;
    mutable bool m_tablesIndexed = false;
};

} // namespace printing
