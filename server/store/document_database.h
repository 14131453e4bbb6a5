#pragma once

#include "stored_document.h"

#include "platform/docdb/query.h"

#include <QByteArray>
#include <QStringList>

#include <chrono>
#include <functional>

namespace docdb {
class PgConnection;
}

namespace server {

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
    // The documents that match, in the query's order, limited.
    QList<StoredDocument> query(const docdb::Query &query);

    // Reads the documents written, resolves the sentinels with the database clock, shows the
    // planned writes to `authorize` (which throws docdb::CloudError "permission-denied" to
    // refuse), then writes everything in one statement: the commit id, the documents, the
    // change log (numbered in commit order) and the doorbell. A plain commit (no
    // preconditions) that meets a concurrent change is planned again.
    using Authorize = std::function<void(const QList<PlannedWrite> &)>;
    CommitResult commit(const CommitRequest &request, const Authorize &authorize);

    // The latest change sequence (0 when none).
    qint64 lastSequence();
    // Changes after `since`, at most `limit`, in order.
    ChangeBatch changesSince(qint64 since, int limit);
    // Changes after `since` of these documents or of documents of these collections only.
    ChangeBatch changesSince(qint64 since, const QStringList &paths, const QStringList &collections);
    // Deletes the change log older than `age`; returns how many entries went.
    int pruneChangesOlderThan(std::chrono::seconds age);

    // The NOTIFY channel of the doorbell; its payload is the latest sequence.
    QByteArray notifyChannel() const;
};

} // namespace server
