#include "store_statements.h"

namespace server {

namespace {

// The collection of a document path: everything before its last "/".
QByteArray collectionOf(const QByteArray &column)
{
    return "left(" + column + ", length(" + column + ") - strpos(reverse(" + column + "), '/'))";
}

// Bounds of the log and changes with `document` columns of their current documents, in one snapshot.
QByteArray changesWithDocuments(const QByteArray &s, const QByteArray &changes, const QByteArray &document)
{
    return "SELECT b.oldest, b.newest, c.seq, c.path, d.revision, " + document
        + " FROM (SELECT min(seq) AS oldest, max(seq) AS newest FROM " + s + ".changes) b"
          " LEFT JOIN LATERAL (" + changes + ") c ON true"
          " LEFT JOIN LATERAL (SELECT revision, data FROM " + s + ".documents WHERE path = c.path LIMIT 1) d ON true"
          " ORDER BY c.seq";
}

} // namespace

StoreStatements::StoreStatements(const QByteArray &s)
{
    // As the schema's read_documents does, without the call: the connection keeps the plan.
    readRows = "SELECT x.path, d.revision, CASE WHEN d.revision = k.known THEN NULL ELSE d.data::text END,"
               " (extract(epoch FROM clock_timestamp()) * 1000000)::bigint,"
               " (SELECT (extract(epoch FROM a.applied_at) * 1000000)::bigint FROM " + s + ".applied_writes a"
               " WHERE a.id = $2::text), d.revision = k.known"
               " FROM jsonb_array_elements_text($1::jsonb) WITH ORDINALITY AS x(path, n)"
               " CROSS JOIN LATERAL (SELECT ($3::jsonb ->> (x.n - 1)::int)::bigint AS known) k"
               " LEFT JOIN LATERAL (SELECT d.revision, d.data FROM " + s + ".documents d WHERE d.path = x.path LIMIT 1) d"
               " ON true ORDER BY x.n";
    lockRows = "SELECT 1 FROM " + s + ".documents WHERE path = ANY (ARRAY(SELECT jsonb_array_elements_text($1::jsonb)))"
               " ORDER BY path FOR UPDATE";
    commit = "SELECT result_status, result_seq, result_micros, result_clock FROM " + s
        + ".commit_documents($1, $2::jsonb, $3::jsonb, $4::jsonb, $5::jsonb, $6::bigint, $7::boolean, $8)";
    lastSequence = "SELECT coalesce(max(seq), 0) FROM " + s + ".changes";
    // Whether data is NULL is read from the row's header: the data itself is not fetched.
    changeHeadsSince = changesWithDocuments(
        s, "SELECT seq, path FROM " + s + ".changes WHERE seq > $1 ORDER BY seq LIMIT $2", "d.data IS NOT NULL");
    changedDocuments = "SELECT path, revision, data::text FROM " + s + ".documents"
                       " WHERE path IN (SELECT jsonb_array_elements_text($1::jsonb))";
    changesOfTargets = changesWithDocuments(
        s, "SELECT max(seq) AS seq, path FROM " + s + ".changes WHERE seq > $1"
           " AND (path IN (SELECT jsonb_array_elements_text($2::jsonb))"
           " OR " + collectionOf("path") + " IN (SELECT jsonb_array_elements_text($3::jsonb)))"
           " GROUP BY path",
        "d.data::text");
    // The latest change stays, so that the latest sequence survives any pruning.
    prune = "WITH gone AS (DELETE FROM " + s + ".changes WHERE changed_at < clock_timestamp() - make_interval(secs => $1::float8)"
            " AND seq < (SELECT max(seq) FROM " + s + ".changes) RETURNING 1),"
            " forgotten AS (DELETE FROM " + s + ".applied_writes"
            " WHERE applied_at < clock_timestamp() - make_interval(secs => $2::float8) RETURNING 1)"
            " SELECT count(*) FROM gone";
}

} // namespace server
