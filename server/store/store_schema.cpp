#include "store_schema.h"

#include "platform/docdb/postgres/pg_connection.h"

#include <QCryptographicHash>

namespace server {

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

// The whole commit in one statement. Arguments:
//   commit_id      recorded with the writes; a second commit under the same id changes nothing
//   preconditions  [{"path", "rev"}]: the revision a transaction read (0: did not exist)
//   planned        [{"path", "rev"}]: each written document's stored revision the writes were
//                  planned from (0: no row), in write order
//   datas          the documents after the writes, aligned with `planned` (null: deleted);
//                  SQL NULL only checks: answers "holds" when nothing changed, writing nothing
//   fieldses       the indexed fields of each of `datas` (null: deleted)
//   at_micros      the database clock the plan used: the commit's time, kept with its id
//   at_estimated   at_micros is the server's estimate of the database clock, not a reading:
//                  refused ("clock") when it is ahead of the clock now
//   channel        the doorbell; also the advisory lock that orders change numbers
// Answers one row: status ("applied", "again", "conflict": a precondition failed, "changed":
// a planned document changed, "holds", "clock"), sequence and the commit's time ("applied",
// "again"), and the database clock when the function began (µs), by which the caller keeps
// its estimate of that clock.
QByteArray StoreSchema::commitFunctionScript() const
{
    const QByteArray &s = m_schema;
    // Earlier versions took five, then seven arguments. Generic plans: the statements inside
    // look rows up by key whatever the arguments, and a custom plan made again for each of them
    // at every call cost a commit of an order about 80 µs.
    // Replaced in place, not dropped: a call that other servers have just looked up would fail
    // on a function gone ("cache lookup failed"). Its answer's columns must therefore stay.
    return "DROP FUNCTION IF EXISTS " + commitFunction() + "(text, jsonb, jsonb, jsonb, bigint, text);"
        "DROP FUNCTION IF EXISTS " + commitFunction() + "(text, jsonb, jsonb, jsonb, jsonb, bigint, text);"
        "CREATE OR REPLACE FUNCTION " + commitFunction() + "(commit_id text, preconditions jsonb, planned jsonb,"
        " datas jsonb, fieldses jsonb, at_micros bigint, at_estimated boolean, channel text)"
        " RETURNS TABLE (result_status text, result_seq bigint, result_micros bigint, result_clock bigint)"
        " LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp SET plan_cache_mode = force_generic_plan AS $fn$\n"
        "DECLARE\n"
        "  last_seq bigint;\n"
        "  lock_key bigint;\n"
        "  refused text;\n"
        "  wanted bigint;\n"
        "  locked bigint;\n"
        "  conflicting boolean;\n"
        "  moved boolean;\n"
        "  paths_locked boolean := false;\n"
        "  i int;\n"
        "  only_path text;\n"
        "  stored_revision bigint;\n"
        "  stored_present boolean;\n"
        "  began bigint := (extract(epoch FROM clock_timestamp()) * 1000000)::bigint;\n"
        "  commit_time timestamptz := coalesce(timestamptz 'epoch' + at_micros * interval '1 microsecond',"
        " clock_timestamp());\n"
        "BEGIN\n"
        // First, so that a second attempt under the same id waits here for the first to end.
        "  INSERT INTO " + s + ".applied_writes(id, applied_at) VALUES (commit_id, commit_time) ON CONFLICT DO NOTHING;\n"
        "  IF NOT FOUND THEN\n"
        "    RETURN QUERY SELECT 'again'::text, (SELECT coalesce(max(c.seq), 0) FROM " + s + ".changes c),"
        " (SELECT (extract(epoch FROM a.applied_at) * 1000000)::bigint FROM " + s + ".applied_writes a"
        " WHERE a.id = commit_id), began;\n"
        "    RETURN;\n"
        "  END IF;\n"
        // Nearly every commit writes one document and requires at most that one: its row alone
        // is locked and judged by key, as the general statement below would, at a fraction of
        // its cost (a missing row locks its path and is looked up again the same way).
        "  IF jsonb_array_length(planned) = 1 AND (coalesce(jsonb_array_length(preconditions), 0) = 0"
        " OR (jsonb_array_length(preconditions) = 1 AND preconditions -> 0 ->> 'path' = planned -> 0 ->> 'path')) THEN\n"
        "    only_path := planned -> 0 ->> 'path';\n"
        "    LOOP\n"
        "      SELECT d.revision, d.data IS NOT NULL INTO stored_revision, stored_present FROM " + s + ".documents d"
        " WHERE d.path = only_path FOR UPDATE;\n"
        "      EXIT WHEN FOUND OR paths_locked;\n"
        "      IF NOT EXISTS (SELECT 1 FROM " + s + ".documents d WHERE d.path = only_path) THEN\n"
        "        PERFORM pg_advisory_xact_lock(hashtextextended(channel || '/' || only_path, 0));\n"
        "      END IF;\n"
        "      paths_locked := true;\n"
        "    END LOOP;\n"
        "    conflicting := coalesce(CASE WHEN stored_present THEN stored_revision ELSE 0 END"
        " <> (preconditions -> 0 ->> 'rev')::bigint, false);\n"
        "    moved := coalesce(coalesce(stored_revision, 0) <> (planned -> 0 ->> 'rev')::bigint, false);\n"
        "  ELSE\n"
        // The rows locked in path order, so that two commits never wait on each other in a
        // circle, and judged as locked, in one statement: the paths as an array, looked up by
        // key (as a semi-join the planner may scan the table).
        // A document without a row cannot be locked: its path is, so that two commits that
        // each require the document the other creates to be missing do not both succeed; the
        // rows are then judged again, as one may have been created before its path was locked.
        // In the order of the keys, as locks of different paths may share a key. Rows are never
        // deleted: when every path had one, none is missing.
        "    LOOP\n"
        "      WITH p AS (SELECT x.path, x.rev FROM jsonb_to_recordset(coalesce(planned, '[]')) AS x(path text, rev bigint)),"
        " r AS (SELECT x.path, x.rev FROM jsonb_to_recordset(coalesce(preconditions, '[]')) AS x(path text, rev bigint)),"
        " w AS (SELECT p.path FROM p UNION SELECT r.path FROM r),"
        " l AS (SELECT d.path, d.revision, d.data IS NOT NULL AS present FROM " + s + ".documents d"
        " WHERE d.path = ANY (ARRAY(SELECT w.path FROM w)) ORDER BY d.path FOR UPDATE)"
        // A deleted document reads as revision 0 to a transaction.
        " SELECT (SELECT count(*) FROM l), (SELECT count(*) FROM w),"
        " EXISTS (SELECT 1 FROM r LEFT JOIN l ON l.path = r.path"
        " WHERE CASE WHEN coalesce(l.present, false) THEN l.revision ELSE 0 END <> r.rev),"
        " EXISTS (SELECT 1 FROM p LEFT JOIN l ON l.path = p.path WHERE coalesce(l.revision, 0) <> p.rev)"
        " INTO locked, wanted, conflicting, moved;\n"
        "      EXIT WHEN locked = wanted OR paths_locked;\n"
        "      FOR lock_key IN SELECT DISTINCT hashtextextended(channel || '/' || (x ->> 'path'), 0) AS k"
        " FROM jsonb_array_elements(coalesce(planned, '[]') || coalesce(preconditions, '[]')) x"
        " WHERE NOT EXISTS (SELECT 1 FROM " + s + ".documents d WHERE d.path = x ->> 'path') ORDER BY k LOOP\n"
        "        PERFORM pg_advisory_xact_lock(lock_key);\n"
        "      END LOOP;\n"
        "      paths_locked := true;\n"
        "    END LOOP;\n"
        "  END IF;\n"
        "  refused := CASE"
        " WHEN at_estimated AND at_micros > (extract(epoch FROM clock_timestamp()) * 1000000)::bigint THEN 'clock'"
        " WHEN conflicting THEN 'conflict' WHEN moved THEN 'changed' WHEN datas IS NULL THEN 'holds' END;\n"
        "  IF refused IS NOT NULL THEN\n"
        // Nothing was written but the id, which goes too.
        "    DELETE FROM " + s + ".applied_writes a WHERE a.id = commit_id;\n"
        "    RETURN QUERY SELECT refused, 0::bigint, NULL::bigint, began;\n"
        "    RETURN;\n"
        "  END IF;\n"
        // One statement per document: a commit mostly writes one, and each finds its row by key.
        "  FOR i IN 0 .. jsonb_array_length(planned) - 1 LOOP\n"
        "    IF (planned -> i ->> 'rev')::bigint > 0 THEN\n"
        "      UPDATE " + s + ".documents d SET revision = d.revision + 1, data = nullif(datas -> i, 'null'),"
        " fields = nullif(fieldses -> i, 'null') WHERE d.path = planned -> i ->> 'path';\n"
        "    ELSE\n"
        // A document created meanwhile fails here (unique violation): the commit is planned
        // again. Only a writer that does not lock absent paths as above can cause it.
        "      INSERT INTO " + s + ".documents(path, collection, doc_id, revision, data, fields)"
        " SELECT x.path, left(x.path, length(x.path) - strpos(reverse(x.path), '/')),"
        " right(x.path, strpos(reverse(x.path), '/') - 1), 1, nullif(datas -> i, 'null'), nullif(fieldses -> i, 'null')"
        " FROM (SELECT planned -> i ->> 'path' AS path) x;\n"
        "    END IF;\n"
        "  END LOOP;\n"
        // Change numbers are handed out in commit order: a number taken by a commit that ends
        // after a later one would fall behind every reader that has already moved past it.
        // Held from here to the end of the transaction only.
        "  PERFORM pg_advisory_xact_lock(hashtext(channel));\n"
        // One document: its change numbered without unpacking `planned` again.
        "  IF only_path IS NOT NULL THEN\n"
        "    INSERT INTO " + s + ".changes(path) VALUES (only_path) RETURNING seq INTO last_seq;\n"
        "  ELSE\n"
        "    WITH added AS (INSERT INTO " + s + ".changes(path) SELECT p.x ->> 'path'"
        " FROM jsonb_array_elements(planned) WITH ORDINALITY p(x, n) ORDER BY p.n"
        " RETURNING seq) SELECT max(seq) INTO last_seq FROM added;\n"
        "  END IF;\n"
        "  IF last_seq IS NULL THEN\n"
        "    last_seq := (SELECT coalesce(max(c.seq), 0) FROM " + s + ".changes c);\n"
        "  ELSE\n"
        "    PERFORM pg_notify(channel, last_seq::text);\n"
        "  END IF;\n"
        // The answer's columns set as they are: no query to run for them.
        "  result_status := 'applied';\n"
        "  result_seq := last_seq;\n"
        "  result_micros := (extract(epoch FROM commit_time) * 1000000)::bigint;\n"
        "  result_clock := began;\n"
        "  RETURN NEXT;\n"
        "END\n"
        "$fn$;";
}

} // namespace server
