-- The whole commit in one statement. :"schema" is replaced by the store's quoted schema name.
-- Arguments:
--   commit_id      recorded with the writes; a second commit under the same id changes nothing
--   preconditions  [{"path", "rev"}]: the revision a transaction read (0: did not exist)
--   planned        [{"path", "rev"}]: each written document's stored revision the writes were
--                  planned from (0: no row), in write order
--   datas          the documents after the writes, aligned with `planned` (null: deleted);
--                  SQL NULL only checks: answers "holds" when nothing changed, writing nothing
--   fieldses       the indexed fields of each of `datas` (null: deleted)
--   at_micros      the database clock the plan used: the commit's time, kept with its id
--   at_estimated   at_micros is the server's estimate of the database clock, not a reading:
--                  refused ("clock") when it is ahead of the clock now
--   channel        the doorbell; also the advisory lock that orders change numbers
-- Answers one row: status ("applied", "again", "conflict": a precondition failed, "changed":
-- a planned document changed, "holds", "clock"), sequence and the commit's time ("applied",
-- "again"), and the database clock when the function began (µs), by which the caller keeps
-- its estimate of that clock.
--
-- Earlier versions took five, then seven arguments. Generic plans: the statements inside
-- look rows up by key whatever the arguments, and a custom plan made again for each of them
-- at every call cost a commit of an order about 80 µs.
-- Replaced in place, not dropped: a call that other servers have just looked up would fail
-- on a function gone ("cache lookup failed"). Its answer's columns must therefore stay.
DROP FUNCTION IF EXISTS :"schema".commit_documents(text, jsonb, jsonb, jsonb, bigint, text);
DROP FUNCTION IF EXISTS :"schema".commit_documents(text, jsonb, jsonb, jsonb, jsonb, bigint, text);
CREATE OR REPLACE FUNCTION :"schema".commit_documents(commit_id text, preconditions jsonb, planned jsonb,
    datas jsonb, fieldses jsonb, at_micros bigint, at_estimated boolean, channel text)
  RETURNS TABLE (result_status text, result_seq bigint, result_micros bigint, result_clock bigint)
  LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp SET plan_cache_mode = force_generic_plan AS $fn$
DECLARE
  last_seq bigint;
  lock_key bigint;
  refused text;
  wanted bigint;
  locked bigint;
  conflicting boolean;
  moved boolean;
  paths_locked boolean := false;
  i int;
  only_path text;
  stored_revision bigint;
  stored_present boolean;
  began bigint := (extract(epoch FROM clock_timestamp()) * 1000000)::bigint;
  commit_time timestamptz := coalesce(timestamptz 'epoch' + at_micros * interval '1 microsecond',
    clock_timestamp());
BEGIN
  -- First, so that a second attempt under the same id waits here for the first to end.
  INSERT INTO :"schema".applied_writes(id, applied_at) VALUES (commit_id, commit_time) ON CONFLICT DO NOTHING;
  IF NOT FOUND THEN
    RETURN QUERY SELECT 'again'::text, (SELECT coalesce(max(c.seq), 0) FROM :"schema".changes c),
      (SELECT (extract(epoch FROM a.applied_at) * 1000000)::bigint FROM :"schema".applied_writes a
       WHERE a.id = commit_id), began;
    RETURN;
  END IF;
  -- Nearly every commit writes one document and requires at most that one: its row alone
  -- is locked and judged by key, as the general statement below would, at a fraction of
  -- its cost (a missing row locks its path and is looked up again the same way).
  IF jsonb_array_length(planned) = 1 AND (coalesce(jsonb_array_length(preconditions), 0) = 0
      OR (jsonb_array_length(preconditions) = 1 AND preconditions -> 0 ->> 'path' = planned -> 0 ->> 'path')) THEN
    only_path := planned -> 0 ->> 'path';
    LOOP
      SELECT d.revision, d.data IS NOT NULL INTO stored_revision, stored_present FROM :"schema".documents d
        WHERE d.path = only_path FOR UPDATE;
      EXIT WHEN FOUND OR paths_locked;
      IF NOT EXISTS (SELECT 1 FROM :"schema".documents d WHERE d.path = only_path) THEN
        PERFORM pg_advisory_xact_lock(hashtextextended(channel || '/' || only_path, 0));
      END IF;
      paths_locked := true;
    END LOOP;
    conflicting := coalesce(CASE WHEN stored_present THEN stored_revision ELSE 0 END
      <> (preconditions -> 0 ->> 'rev')::bigint, false);
    moved := coalesce(coalesce(stored_revision, 0) <> (planned -> 0 ->> 'rev')::bigint, false);
  ELSE
    -- The rows locked in path order, so that two commits never wait on each other in a
    -- circle, and judged as locked, in one statement: the paths as an array, looked up by
    -- key (as a semi-join the planner may scan the table).
    -- A document without a row cannot be locked: its path is, so that two commits that
    -- each require the document the other creates to be missing do not both succeed; the
    -- rows are then judged again, as one may have been created before its path was locked.
    -- In the order of the keys, as locks of different paths may share a key. Rows are never
    -- deleted: when every path had one, none is missing.
    LOOP
      WITH p AS (SELECT x.path, x.rev FROM jsonb_to_recordset(coalesce(planned, '[]')) AS x(path text, rev bigint)),
        r AS (SELECT x.path, x.rev FROM jsonb_to_recordset(coalesce(preconditions, '[]')) AS x(path text, rev bigint)),
        w AS (SELECT p.path FROM p UNION SELECT r.path FROM r),
        l AS (SELECT d.path, d.revision, d.data IS NOT NULL AS present FROM :"schema".documents d
              WHERE d.path = ANY (ARRAY(SELECT w.path FROM w)) ORDER BY d.path FOR UPDATE)
      -- A deleted document reads as revision 0 to a transaction.
      SELECT (SELECT count(*) FROM l), (SELECT count(*) FROM w),
        EXISTS (SELECT 1 FROM r LEFT JOIN l ON l.path = r.path
                WHERE CASE WHEN coalesce(l.present, false) THEN l.revision ELSE 0 END <> r.rev),
        EXISTS (SELECT 1 FROM p LEFT JOIN l ON l.path = p.path WHERE coalesce(l.revision, 0) <> p.rev)
        INTO locked, wanted, conflicting, moved;
      EXIT WHEN locked = wanted OR paths_locked;
      FOR lock_key IN SELECT DISTINCT hashtextextended(channel || '/' || (x ->> 'path'), 0) AS k
          FROM jsonb_array_elements(coalesce(planned, '[]') || coalesce(preconditions, '[]')) x
          WHERE NOT EXISTS (SELECT 1 FROM :"schema".documents d WHERE d.path = x ->> 'path') ORDER BY k LOOP
        PERFORM pg_advisory_xact_lock(lock_key);
      END LOOP;
      paths_locked := true;
    END LOOP;
  END IF;
  refused := CASE
    WHEN at_estimated AND at_micros > (extract(epoch FROM clock_timestamp()) * 1000000)::bigint THEN 'clock'
    WHEN conflicting THEN 'conflict' WHEN moved THEN 'changed' WHEN datas IS NULL THEN 'holds' END;
  IF refused IS NOT NULL THEN
    -- Nothing was written but the id, which goes too.
    DELETE FROM :"schema".applied_writes a WHERE a.id = commit_id;
    RETURN QUERY SELECT refused, 0::bigint, NULL::bigint, began;
    RETURN;
  END IF;
  -- One statement per document: a commit mostly writes one, and each finds its row by key.
  FOR i IN 0 .. jsonb_array_length(planned) - 1 LOOP
    IF (planned -> i ->> 'rev')::bigint > 0 THEN
      UPDATE :"schema".documents d SET revision = d.revision + 1, data = nullif(datas -> i, 'null'),
        fields = nullif(fieldses -> i, 'null') WHERE d.path = planned -> i ->> 'path';
    ELSE
      -- A document created meanwhile fails here (unique violation): the commit is planned
      -- again. Only a writer that does not lock absent paths as above can cause it.
      INSERT INTO :"schema".documents(path, collection, doc_id, revision, data, fields)
        SELECT x.path, left(x.path, length(x.path) - strpos(reverse(x.path), '/')),
          right(x.path, strpos(reverse(x.path), '/') - 1), 1, nullif(datas -> i, 'null'), nullif(fieldses -> i, 'null')
        FROM (SELECT planned -> i ->> 'path' AS path) x;
    END IF;
  END LOOP;
  -- Change numbers are handed out in commit order: a number taken by a commit that ends
  -- after a later one would fall behind every reader that has already moved past it.
  -- Held from here to the end of the transaction only.
  PERFORM pg_advisory_xact_lock(hashtext(channel));
  -- One document: its change numbered without unpacking `planned` again.
  IF only_path IS NOT NULL THEN
    INSERT INTO :"schema".changes(path) VALUES (only_path) RETURNING seq INTO last_seq;
  ELSE
    WITH added AS (INSERT INTO :"schema".changes(path) SELECT p.x ->> 'path'
                   FROM jsonb_array_elements(planned) WITH ORDINALITY p(x, n) ORDER BY p.n
                   RETURNING seq) SELECT max(seq) INTO last_seq FROM added;
  END IF;
  IF last_seq IS NULL THEN
    last_seq := (SELECT coalesce(max(c.seq), 0) FROM :"schema".changes c);
  ELSE
    PERFORM pg_notify(channel, last_seq::text);
  END IF;
  -- The answer's columns set as they are: no query to run for them.
  result_status := 'applied';
  result_seq := last_seq;
  result_micros := (extract(epoch FROM commit_time) * 1000000)::bigint;
  result_clock := began;
  RETURN NEXT;
END
$fn$;
