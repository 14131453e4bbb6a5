#pragma once

#include <QByteArray>

namespace server {

// The statements of DocumentDatabase, with the schema written into them: every table is
// named with its schema, whatever the connection's search path. Every value is a parameter.
struct StoreStatements {
    explicit StoreStatements(const QByteArray &quotedSchema);

    // $1 paths (jsonb array), $2 commit id or NULL, $3 a revision per path the caller holds
    // the data of (jsonb array, null: none): see StoreSchema; data NULL and a last column
    // true where the stored revision is the one held.
    QByteArray readRows;
    // $1 paths (jsonb array): locks their rows in path order, as the commit function does.
    QByteArray lockRows;
    // $1 commit id, $2 preconditions, $3 planned, $4 datas, $5 fields, $6 clock (µs), $7 clock estimated, $8 channel
    // -> status, sequence, commit time, database clock.
    QByteArray commit;
    QByteArray lastSequence;
    // $1 since, $2 limit -> oldest, newest, seq, path, revision, whether the document exists
    // (one row with NULL changes when none): no document's data.
    QByteArray changeHeadsSince;
    // $1 paths (jsonb array) -> path, revision, data of those that have a row.
    QByteArray changedDocuments;
    // $1 since, $2 paths (jsonb array), $3 collections (jsonb array): the latest change of each
    // document -> oldest, newest, seq, path, revision, data (one row with NULL changes when none).
    QByteArray changesOfTargets;
    // $1 age of changes (s), $2 age of commit ids (s) -> changes deleted.
    QByteArray prune;
};

} // namespace server
