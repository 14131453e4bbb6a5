#include "store_schema.h"

#include "platform/docdb/postgres/pg_connection.h"

#include <QCryptographicHash>

namespace server {

extern const char *const commitDocumentsSql; // generated from commit_documents.sql

namespace {

const QByteArray commitArguments = "(text, jsonb, jsonb, jsonb, jsonb, bigint, boolean, text)";

// A schema already at this script is left alone, since even "IF NOT EXISTS" statements lock
// tables that the running servers use.
QByteArray versionOf(const QByteArray &script)
{
    return "orvanel store " + QCryptographicHash::hash(script, QCryptographicHash::Sha256).toHex().left(16);
}

} // namespace

bool StoreSchema::isCurrent(docdb::PgConnection &connection, const QByteArray &version) const
{
    const QByteArray signature = commitFunction() + commitArguments;
    return connection.exec("SELECT obj_description(to_regprocedure($1), 'pg_proc') IS NOT DISTINCT FROM $2",
                           {signature, version})
        .bytes(0, 0)
        .startsWith('t');
}

void StoreSchema::ensure(docdb::PgConnection &connection) const
{
    const QByteArray script = tablesScript() + readFunctionScript() + commitFunctionScript();
    const QByteArray version = versionOf(script);
    if (isCurrent(connection, version))
        return;
    connection.transaction([&] {
        connection.exec("SELECT pg_advisory_xact_lock(hashtext($1))", {QByteArray("orvanel_docdb_schema")});
        if (isCurrent(connection, version))
            return;
        connection.execScript(script + "COMMENT ON FUNCTION " + commitFunction() + " IS '" + version + "';");
    });
}

QByteArray StoreSchema::tablesScript() const
{
    const QByteArray &s = m_schema;
    return "CREATE SCHEMA IF NOT EXISTS " + s + ";"
        // A deleted document keeps its row (data NULL) and its revision count, so that a
        // re-creation still reads as changed to a transaction that saw it missing.
        "CREATE TABLE IF NOT EXISTS " + s + ".documents (path text PRIMARY KEY, collection text NOT NULL,"
        " doc_id text NOT NULL, revision bigint NOT NULL, data jsonb);"
        "CREATE INDEX IF NOT EXISTS documents_by_collection ON " + s + ".documents (collection);"
        // The top-level plain values (text, number, true/false) of each document, "$" names left
        // out, unwrapped from "$map": all that a query narrowed by equality asks of the content
        // index. An index of whole documents cost each write a hundred entries or more.
        "ALTER TABLE " + s + ".documents ADD COLUMN IF NOT EXISTS fields jsonb;"
        "UPDATE " + s + ".documents d SET fields = (SELECT coalesce(jsonb_object_agg(e.key, e.value), '{}')"
        " FROM jsonb_each(CASE WHEN d.data ? '$map' THEN d.data -> '$map' ELSE d.data END) e"
        " WHERE jsonb_typeof(e.value) IN ('string', 'number', 'boolean') AND left(e.key, 1) <> '$')"
        " WHERE d.fields IS NULL AND jsonb_typeof(d.data) = 'object';"
        "DROP INDEX IF EXISTS " + s + ".documents_by_content;"
        "DROP INDEX IF EXISTS " + s + ".documents_wrapped;"
        // New entries wait in a short list, merged into the index a few dozen writes at a time:
        // entered one by one, the two dozen fields of an order made the update of its row
        // nearly twice as long. The list is kept small, so that a merge stalls the write that
        // makes it by about a millisecond, and queries read little of it.
        "CREATE INDEX IF NOT EXISTS documents_by_fields ON " + s + ".documents USING gin (fields jsonb_path_ops)"
        " WITH (fastupdate = on, gin_pending_list_limit = 64);"
        "ALTER INDEX " + s + ".documents_by_fields SET (fastupdate = on, gin_pending_list_limit = 64);"
        // The plain elements (text, number, true/false) of each top-level array, by field: what
        // an "array-contains" query looks up ("Envoyer" asks one per line over every print job).
        // Elements that are maps (an order's lines) stay out: they would cost each write an
        // entry per nested value.
        "CREATE OR REPLACE FUNCTION " + s + ".array_elements(data jsonb) RETURNS jsonb"
        " LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE SET search_path = pg_catalog, pg_temp AS $fn$"
        " SELECT coalesce(jsonb_object_agg(e.key, e.elements), '{}') FROM ("
        "  SELECT f.key, (SELECT jsonb_agg(x) FROM jsonb_array_elements(f.value) x"
        "   WHERE jsonb_typeof(x) IN ('string', 'number', 'boolean')) AS elements"
        "  FROM jsonb_each(CASE WHEN jsonb_typeof(data) <> 'object' THEN '{}'"
        "   WHEN data ? '$map' THEN data -> '$map' ELSE data END) f"
        "  WHERE jsonb_typeof(f.value) = 'array') e WHERE e.elements IS NOT NULL $fn$;"
        "CREATE INDEX IF NOT EXISTS documents_by_array_elements ON " + s + ".documents"
        " USING gin (" + s + ".array_elements(data) jsonb_path_ops) WITH (fastupdate = on, gin_pending_list_limit = 64);"
        // The microseconds of a top-level timestamp ({"$time": n}); NULL for anything else.
        "CREATE OR REPLACE FUNCTION " + s + ".time_field(data jsonb, name text) RETURNS bigint"
        " LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE SET search_path = pg_catalog, pg_temp AS $fn$"
        " SELECT CASE WHEN jsonb_typeof(t) = 'number' AND t::text ~ '^-?[0-9]{1,19}$' THEN"
        "  CASE WHEN t::numeric BETWEEN -9223372036854775808 AND 9223372036854775807 THEN t::numeric::bigint END END"
        " FROM (SELECT (CASE WHEN jsonb_typeof(data) <> 'object' THEN NULL WHEN data ? '$map' THEN data -> '$map'"
        "  ELSE data END) -> name -> '$time' AS t) v $fn$;"
        // Every change of a print job (and of the other documents devices follow) stamps
        // updatedAtServer: devices follow a collection by a range on it.
        "CREATE INDEX IF NOT EXISTS documents_by_server_time ON " + s + ".documents"
        " (collection, " + s + ".time_field(data, 'updatedAtServer'));"
        // The agenda reads a day, or six weeks, of reservations by the time they are booked for.
        "CREATE INDEX IF NOT EXISTS documents_by_reserved_at ON " + s + ".documents"
        " (collection, " + s + ".time_field(data, 'reservedAt'));"
        // The text of a top-level plain string; NULL for anything else.
        "CREATE OR REPLACE FUNCTION " + s + ".text_field(data jsonb, name text) RETURNS text"
        " LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE SET search_path = pg_catalog, pg_temp AS $fn$"
        " SELECT CASE WHEN jsonb_typeof(t) = 'string' THEN t #>> '{}' END"
        " FROM (SELECT (CASE WHEN jsonb_typeof(data) <> 'object' THEN NULL WHEN data ? '$map' THEN data -> '$map'"
        "  ELSE data END) -> name AS t) v $fn$;"
        // The tickets workspace reads the sessions closed in its last 30 days by their closing
        // time, a local time as text: without it, each opening read every closed session of the year.
        "CREATE INDEX IF NOT EXISTS documents_by_closed_at ON " + s + ".documents"
        " (collection, (" + s + ".text_field(data, 'closedAt') COLLATE \"C\"));"
        // The few closing times stored tagged (a text holding U+0000), which the range leaves to
        // the matcher: without an index of their own, looking for them judged every closed
        // session of the year (1.5 s of PostgreSQL per opening), and the range's index went unused.
        // The same expressions as the query's (see query_sql.cpp), or PostgreSQL cannot use it.
        "CREATE INDEX IF NOT EXISTS documents_by_tagged_closed_at ON " + s + ".documents (collection)"
        " WHERE (" + s + ".text_field(data, 'closedAt') COLLATE \"C\") IS NULL AND ((CASE WHEN jsonb_typeof(data)"
        " <> 'object' THEN '{}'::jsonb WHEN data ? '$map' THEN data -> '$map' ELSE data END) -> 'closedAt'::text) ? '$text';"
        // The text of a top-level plain string that sorts alike in UTF-16 (the matcher) and in
        // UTF-8 bytes (collation "C"): below the surrogates. NULL for anything else.
        "CREATE OR REPLACE FUNCTION " + s + ".sort_text(data jsonb, name text) RETURNS text"
        " LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE SET search_path = pg_catalog, pg_temp AS $fn$"
        " SELECT CASE WHEN t !~ '[\\uE000-\\U0010FFFF]' THEN t END FROM (SELECT " + s + ".text_field(data, name) AS t) v $fn$;"
        // An account page lists its newest 50 movements by their creation time, a local time
        // as text: without it, each opening judged every movement of the account.
        "CREATE INDEX IF NOT EXISTS documents_by_created_at ON " + s + ".documents"
        " (collection, (" + s + ".sort_text(data, 'createdAt') COLLATE \"C\"));"
        // Documents stay in their rows, compressed: an order of 6-7 KB compresses to about 1.5 KB,
        // which with its fields passed the default target of 2 KB and went out to the TOAST
        // table, at the cost of a row and an index entry there for each write and a lookup for
        // each read. Rows already stored keep their form until written again.
        "ALTER TABLE " + s + ".documents SET (toast_tuple_target = 4080);"
        // Several times faster to compress and to read back than the default method; a server
        // built without it keeps the default.
        "DO $do$ BEGIN ALTER TABLE " + s + ".documents ALTER COLUMN data SET COMPRESSION lz4;"
        " EXCEPTION WHEN feature_not_supported THEN NULL; END $do$;"
        "CREATE TABLE IF NOT EXISTS " + s + ".changes (seq bigserial PRIMARY KEY, path text NOT NULL);"
        // Rows of older versions get the time of the upgrade: they are pruned one retention later.
        "ALTER TABLE " + s + ".changes ADD COLUMN IF NOT EXISTS changed_at timestamptz NOT NULL"
        " DEFAULT clock_timestamp();"
        "CREATE INDEX IF NOT EXISTS changes_by_time ON " + s + ".changes (changed_at);"
        "CREATE TABLE IF NOT EXISTS " + s + ".applied_writes (id text PRIMARY KEY);"
        "ALTER TABLE " + s + ".applied_writes ADD COLUMN IF NOT EXISTS applied_at timestamptz NOT NULL"
        " DEFAULT clock_timestamp();"
        "CREATE INDEX IF NOT EXISTS applied_writes_by_time ON " + s + ".applied_writes (applied_at);";
}

// The documents at `paths` (jsonb array), one row per path in the order given (revision NULL:
// no row), each with the database clock (µs) and the time `commit_id` was applied (µs; NULL:
// not applied). A function, so that its plan is made once per connection: a read costs little
// more than its lookups. Each document looked up by its key: as a join, a planner whose
// statistics lag behind a large import may read the whole table for a few paths.
QByteArray StoreSchema::readFunctionScript() const
{
    const QByteArray &s = m_schema;
    const QByteArray columns = "TABLE(path text, revision bigint, data text, clock_micros bigint, applied_micros bigint)";
    // Replaced in place, as the commit function is, unless an earlier version answered other
    // columns, which a replacement cannot change.
    return "DO $do$ BEGIN IF pg_get_function_result(to_regprocedure('" + s + ".read_documents(jsonb, text)'))"
        " IS DISTINCT FROM '" + columns + "' THEN DROP FUNCTION IF EXISTS " + s + ".read_documents(jsonb, text);"
        " END IF; END $do$;"
        "CREATE OR REPLACE FUNCTION " + s + ".read_documents(paths jsonb, commit_id text) RETURNS " + columns +
        " LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $fn$\n"
        "BEGIN\n"
        "  RETURN QUERY SELECT x.path, d.revision, d.data::text,"
        " (extract(epoch FROM clock_timestamp()) * 1000000)::bigint,"
        " (SELECT (extract(epoch FROM a.applied_at) * 1000000)::bigint FROM " + s + ".applied_writes a"
        " WHERE a.id = commit_id)"
        " FROM jsonb_array_elements_text(paths) WITH ORDINALITY AS x(path, n)"
        " LEFT JOIN LATERAL (SELECT d.revision, d.data FROM " + s + ".documents d WHERE d.path = x.path LIMIT 1) d"
        " ON true ORDER BY x.n;\n"
        "END\n"
        "$fn$;";
}

QByteArray StoreSchema::commitFunctionScript() const
{
    return QByteArray(commitDocumentsSql).replace(":\"schema\"", m_schema);
}

} // namespace server
