#pragma once

#include "commit_plan.h"
#include "release_later.h"
#include "store_schema.h"
#include "store_statements.h"
#include "stored_document.h"

#include "platform/docdb/cloud_error.h"
#include "platform/docdb/aggregate.h"
#include "platform/docdb/query.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace docdb {
class PgConnection;
}

namespace server {

class DocumentCache;

// One entry of the change log without its document's data: enough to route it.
struct ChangeHead {
    qint64 sequence = 0;
    QString path;
    // Of the document's row when the log was read (kept when deleted; 0: no row).
    qint64 revision = 0;
    bool exists = false;
};

struct ChangeHeads {
    QList<ChangeHead> changes;
    // As in ChangeBatch.
    bool complete = true;
    qint64 last = 0;
};

// The documents of changes, by path, each at least at the revision the log gave.
struct ChangedDocuments {
    QHash<QString, StoredDocument> byPath;
    // How many of them the database was asked for (the others were known).
    int readFromDatabase = 0;
};

// The documents in PostgreSQL as the server reads and writes them. Used by one thread at a
// time over a connection it does not own; every failure is a docdb::CloudError.
class DocumentDatabase {
public:
    // Throws docdb::CloudError "invalid-argument" for a schema that is not a plain lower-case name.
    DocumentDatabase(docdb::PgConnection &connection, QString schema);

    // Creates or upgrades the tables and the commit function; safe to run from several
    // servers at once.
    void ensureSchema();

    // One statement for all paths; every path gets an entry, in the order asked.
    QList<StoredDocument> read(const QStringList &paths);
    // The document, or nullopt when it is still at `knownRevision` (then its data is not sent).
    std::optional<StoredDocument> readUnlessAt(const QString &path, qint64 knownRevision);
    // Names the documents table's incarnation (database, table, server start): revisions of a
    // path compare only under one name. Empty while the table does not exist.
    QString tableIdentity();
    // The documents that match, in the query's order, limited. PostgreSQL narrows the rows
    // through its indexes (see narrowedQuery); only the documents answered are read whole.
    QList<StoredDocument> query(const docdb::Query &query);
    // The same handed to `take` a batch at a time, so that a large answer is never held
    // decoded whole; `take` may throw to stop. Returns the latest change sequence when the
    // documents were chosen: every change after it is after the answer's.
    using TakeDocuments = std::function<void(QList<StoredDocument> &&)>;
    qint64 query(const docdb::Query &query, const TakeDocuments &take);
    static constexpr qsizetype queryBatchSize = 256;
    // The count of the query's answer and the sums asked over it (document_aggregate.cpp).
    docdb::AggregateAnswer aggregate(const docdb::Query &query, const QList<docdb::AggregateSum> &sums);
    docdb::AggregateAnswer aggregate(const docdb::Query &query, const QStringList &sumFields)
    {
        return aggregate(query, docdb::plainSums(sumFields));
    }

    // What the queries over this object cost, whatever the machine: rows the narrowing sent
    // (a few fields each), documents read whole and documents decoded (the others came from
    // the cache).
    struct QueryWork {
        qint64 rowsNarrowed = 0;
        qint64 documentsRead = 0;
        qint64 documentsDecoded = 0;
        // Aggregates PostgreSQL counted and summed itself (no row sent).
        qint64 aggregatesSummed = 0;
    };
    const QueryWork &queryWork() const { return m_queryWork; }

    // Reads the documents written, resolves the sentinels with the database clock, shows the
    // planned writes to `authorize` (which throws docdb::CloudError "permission-denied" to
    // refuse), then writes everything in one statement: the commit id, the documents, the
    // change log (numbered in commit order) and the doorbell. A commit that meets a concurrent
    // change of a document it writes is planned again, then with the rows locked from the
    // read on, so that a document many commits write at once cannot starve one of them; a
    // failed precondition is a Conflict.
    // `storedJson`: by path, the stored form of the data of a document one set writes whole,
    // when already at hand; that set's data is taken as checked (storable names, nesting) as
    // docdb::WriteApplier::validate checks it.
    // `authorizeReads` sees, before anything is told of them, the documents the commit
    // requires unchanged and, when its writes cannot apply to what is stored, those it writes:
    // as stored, and throws to refuse. A commit without writes records nothing: it answers
    // whether its preconditions hold.
    using Authorize = std::function<void(const QList<PlannedWrite> &)>;
    using AuthorizeReads = std::function<void(const QList<StoredDocument> &)>;
    CommitResult commit(const CommitRequest &request, const Authorize &authorize,
                        const QHash<QString, StoredJson> &storedJson = {}, const AuthorizeReads &authorizeReads = {});

    // The latest change sequence (0 when none).
    qint64 lastSequence();
    // Changes after `since`, at most `limit`, in order.
    ChangeBatch changesSince(qint64 since, int limit);
    // The same without the documents' data: a few bytes per change, whatever the documents weigh.
    ChangeHeads changeHeadsSince(qint64 since, int limit);
    // The documents of these changes: those the shared cache holds at the revision logged come
    // from it, the others from one read; a deleted one reads nothing.
    ChangedDocuments changedDocuments(const QList<ChangeHead> &changes);
    // Changes after `since` of these documents or of documents of these collections only: one
    // entry per document, its latest change.
    ChangeBatch changesSince(qint64 since, const QStringList &paths, const QStringList &collections);
    // Deletes the change log older than `age` (the latest entry always stays) and the commit
    // ids older than appliedWritesRetention (or `age`, if longer); returns how many entries went.
    int pruneChangesOlderThan(std::chrono::seconds age);

    // What the last calls let go of, for its owner to release once the answer is sent.
    ReleaseLater &laterReleases() { return m_laterReleases; }

    // The NOTIFY channel of the doorbell; its payload is the latest sequence.
    QByteArray notifyChannel() const;

    // How long a commit id is remembered: a device offline for days still replays its queue
    // under the ids it chose, and each must be applied once.
    static constexpr std::chrono::hours appliedWritesRetention{24 * 30};

private:
    struct ReadRows;
    struct CommitTargets;
    struct ClockOffset {
        qint64 offsetMicros = 0; // database clock minus steady clock, at most
        qint64 takenAt = 0;      // steady clock
    };

    // `knownRevision` (one path): compared instead of the cache's revision.
    ReadRows readRows(const QStringList &paths, const QString &commitId, std::optional<qint64> knownRevision = {});
    // Each nullopt: what the plan was based on changed meanwhile (or, from the cache, may have).
    std::optional<CommitResult> commitFromCache(const CommitRequest &request, const CommitTargets &targets,
                                                const Authorize &authorize, const AuthorizeReads &authorizeReads);
    std::optional<CommitResult> attemptCommit(const CommitRequest &request, const CommitTargets &targets,
                                              const Authorize &authorize, const AuthorizeReads &authorizeReads);
    CommitResult checkPreconditions(const CommitRequest &request, const CommitTargets &targets,
                                    const AuthorizeReads &authorizeReads);
    std::optional<CommitResult> sendCommit(const CommitRequest &request, const CommitTargets &targets,
                                           const QList<std::pair<QString, qint64>> &planned, const CommitPlan *plan,
                                           std::optional<qint64> clockMicros, bool clockEstimated,
                                           const std::optional<docdb::CloudError> &planError);
    CommitResult alreadyApplied(const CommitTargets &targets, std::optional<qint64> sequence, qint64 appliedAtMicros);

    // nullptr until the documents table exists.
    DocumentCache *cache();
    static qint64 steadyMicros();
    void noteDatabaseClock(qint64 databaseMicros, qint64 sentAt);
    std::optional<qint64> estimatedDatabaseClock() const;
    ChangeBatch readChanges(const char *sql, const QList<std::optional<QByteArray>> &params, qint64 since,
                            std::optional<int> limit);

    docdb::PgConnection &m_pg;
    QString m_schema;
    StoreSchema m_tables;
    StoreStatements m_sql;
    std::shared_ptr<DocumentCache> m_cache;
    QString m_tableIdentity; // of m_cache
    std::pair<const void *, int> m_cacheConnection{nullptr, 0}; // the connection it was found over
    std::optional<ClockOffset> m_clock;
    // Inside a commit's own transaction: the documents it wrote, stored in the cache only
    // once that transaction is committed.
    struct HeldCacheEntry {
        QString path;
        StoredRow row;
        qsizetype jsonBytes = 0;
    };
    std::optional<QList<HeldCacheEntry>> m_heldCacheEntries;
    ReleaseLater m_laterReleases;
    QueryWork m_queryWork;
};

} // namespace server
