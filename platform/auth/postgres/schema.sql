-- Accounts of the shared PostgreSQL database. Run once by the database owner (running it
-- again upgrades an older installation):
--   psql "<owner connection>" -v auth_schema=orvanel_auth -v docdb_schema=orvanel \
--        -v device_role=orvanel_device -f schema.sql
-- The device role (the one in ORVANEL_DATABASE on every device) never reads the
-- account tables: it may only call the functions granted below, which run as their
-- owner (SECURITY DEFINER) with a pinned search_path. Sign-in hands out only the
-- Argon2id parameters and salt, the device derives the hash and the server compares.
-- The server keeps only a SHA-256 of that derived hash (the verifier), so a copy of
-- the accounts table does not sign anybody in.

CREATE SCHEMA IF NOT EXISTS :"auth_schema";
REVOKE ALL ON SCHEMA :"auth_schema" FROM PUBLIC;
SET search_path = :"auth_schema", pg_temp;

-- password_hash: "$argon2id$v=19$m=..,t=..,p=1$<salt>$<hex SHA-256 of the derived hash text>".
CREATE TABLE IF NOT EXISTS accounts (
    uid text PRIMARY KEY,
    email text NOT NULL UNIQUE,
    password_hash text NOT NULL CHECK (password_hash LIKE '$argon2id$%'),
    display_name text,
    email_verified boolean NOT NULL DEFAULT false,
    created_at timestamptz NOT NULL DEFAULT clock_timestamp()
);
CREATE TABLE IF NOT EXISTS sessions (
    secret_hash bytea PRIMARY KEY,
    uid text NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,
    created_at timestamptz NOT NULL DEFAULT clock_timestamp()
);
CREATE TABLE IF NOT EXISTS sign_in_failures (
    email text NOT NULL,
    failed_at timestamptz NOT NULL DEFAULT clock_timestamp()
);
CREATE INDEX IF NOT EXISTS sign_in_failures_by_email ON sign_in_failures (email, failed_at);
CREATE TABLE IF NOT EXISTS outbox (
    id bigserial PRIMARY KEY,
    kind text NOT NULL,
    email text NOT NULL,
    uid text NOT NULL,
    requested_at timestamptz NOT NULL DEFAULT clock_timestamp()
);
-- A random secret of this installation: the salts handed out for unknown addresses derive from it.
CREATE TABLE IF NOT EXISTS installation_secret (
    only_row boolean PRIMARY KEY DEFAULT true CHECK (only_row),
    secret bytea NOT NULL
);
INSERT INTO installation_secret (secret)
SELECT sha256(convert_to(gen_random_uuid()::text || gen_random_uuid()::text || clock_timestamp()::text, 'UTF8'))
ON CONFLICT DO NOTHING;
REVOKE ALL ON ALL TABLES IN SCHEMA :"auth_schema" FROM PUBLIC;
REVOKE ALL ON ALL SEQUENCES IN SCHEMA :"auth_schema" FROM PUBLIC;

-- What the server keeps of a derived hash text: its parameters and salt, and a SHA-256 of the whole.
CREATE OR REPLACE FUNCTION verifier_of(p_hash text) RETURNS text
LANGUAGE sql IMMUTABLE SET search_path = :"auth_schema", pg_temp AS $$
    SELECT regexp_replace(p_hash, '\$[^$]*$', '') || '$' || encode(sha256(convert_to(p_hash, 'UTF8')), 'hex');
$$;
-- Accounts stored by an older version kept the derived hash itself.
UPDATE accounts SET password_hash = verifier_of(password_hash) WHERE password_hash !~ '\$[0-9a-f]{64}$';

-- 5 failed sign-ins per e-mail within 15 minutes, then refusal until the oldest leaves the window.
-- Takes a per-address lock held to the end of the transaction, so that the count and the
-- failure recorded after it are one step for concurrent callers.
CREATE OR REPLACE FUNCTION check_sign_in_limit(p_email text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = :"auth_schema", pg_temp AS $$
BEGIN
    PERFORM pg_advisory_xact_lock(hashtextextended('orvanel sign-in ' || p_email, 0));
    DELETE FROM sign_in_failures WHERE failed_at < clock_timestamp() - interval '15 minutes';
    IF (SELECT count(*) FROM sign_in_failures
        WHERE email = p_email AND failed_at >= clock_timestamp() - interval '15 minutes') >= 5 THEN
        RAISE EXCEPTION 'too-many-requests' USING ERRCODE = 'OA429';
    END IF;
END $$;

-- The Argon2id parameters and salt of the stored hash ("$argon2id$v=..$m=..,t=..,p=..$salt").
-- An unknown e-mail gets the usual parameters and a salt of its own that does not change,
-- so that the answer does not tell whether the account exists.
CREATE OR REPLACE FUNCTION sign_in_parameters(p_email text) RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = :"auth_schema", pg_temp AS $$
DECLARE
    stored text;
BEGIN
    PERFORM check_sign_in_limit(p_email);
    SELECT password_hash INTO stored FROM accounts WHERE email = p_email;
    IF stored IS NOT NULL THEN
        RETURN regexp_replace(stored, '\$[^$]*$', '');
    END IF;
    RETURN '$argon2id$v=19$m=65536,t=2,p=1$' || rtrim(encode(substring(
        sha256((SELECT secret FROM installation_secret) || convert_to(p_email, 'UTF8')) FROM 1 FOR 16), 'base64'), '=');
END $$;

-- Compares the hash the device derived; on a match opens the session (replacing p_replaced)
-- and returns the account, otherwise records the failure and returns no row.
CREATE OR REPLACE FUNCTION sign_in_finish(p_email text, p_hash text, p_session bytea, p_replaced bytea)
RETURNS TABLE (uid text, email text, display_name text, email_verified boolean)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = :"auth_schema", pg_temp AS $$
DECLARE
    account accounts%ROWTYPE;
BEGIN
    PERFORM check_sign_in_limit(p_email);
    SELECT * INTO account FROM accounts a WHERE a.email = p_email;
    IF account.uid IS NULL OR account.password_hash <> verifier_of(p_hash) THEN
        INSERT INTO sign_in_failures(email) VALUES (p_email);
        RETURN;
    END IF;
    DELETE FROM sign_in_failures f WHERE f.email = p_email;
    DELETE FROM sessions s WHERE s.secret_hash = p_replaced;
    INSERT INTO sessions(secret_hash, uid) VALUES (p_session, account.uid);
    RETURN QUERY SELECT account.uid, account.email, account.display_name, account.email_verified;
END $$;

-- A derived hash text as libsodium writes it, with at least its interactive cost.
CREATE OR REPLACE FUNCTION is_acceptable_hash(p_hash text) RETURNS boolean
LANGUAGE sql IMMUTABLE SET search_path = :"auth_schema", pg_temp AS $$
    SELECT coalesce(p_hash ~ '^\$argon2id\$v=19\$m=[0-9]{1,9},t=[0-9]{1,9},p=1\$[A-Za-z0-9+/]{22}\$[A-Za-z0-9+/]{43}$'
        AND substring(p_hash FROM 'm=([0-9]+)')::bigint >= 65536
        AND substring(p_hash FROM 't=([0-9]+)')::bigint >= 2, false);
$$;

-- The server makes the uid and normalises the e-mail; the caller gives only the derived hash.
DROP FUNCTION IF EXISTS create_account(text, text, text, bytea, bytea);
CREATE OR REPLACE FUNCTION create_account(p_email text, p_hash text, p_session bytea, p_replaced bytea)
RETURNS TABLE (uid text, email text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = :"auth_schema", pg_temp AS $$
DECLARE
    normalized text := lower(btrim(p_email));
    new_uid text;
BEGIN
    IF normalized !~ '^[^@[:space:]]+@[^@[:space:].]+(\.[^@[:space:].]+)+$' THEN
        RAISE EXCEPTION 'invalid-email' USING ERRCODE = 'OA400';
    END IF;
    IF NOT is_acceptable_hash(p_hash) THEN
        RAISE EXCEPTION 'invalid-password-hash' USING ERRCODE = 'OA422';
    END IF;
    SELECT string_agg(substr('ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789',
                             1 + get_byte(random_bytes, i) % 62, 1), '' ORDER BY i)
    INTO new_uid
    FROM (SELECT decode(replace(gen_random_uuid()::text || gen_random_uuid()::text, '-', ''), 'hex')) AS r(random_bytes),
         generate_series(0, 19) AS i;
    INSERT INTO accounts(uid, email, password_hash) VALUES (new_uid, normalized, verifier_of(p_hash));
    DELETE FROM sessions s WHERE s.secret_hash = p_replaced;
    INSERT INTO sessions(secret_hash, uid) VALUES (p_session, new_uid);
    RETURN QUERY SELECT new_uid, normalized;
END $$;

-- For the database owner acting on a password-reset request: p_hash is the derived hash text
-- of the new password (as a device sends at account creation). Ends every kept session.
CREATE OR REPLACE FUNCTION reset_password(p_email text, p_hash text) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = :"auth_schema", pg_temp AS $$
DECLARE
    normalized text := lower(btrim(p_email));
    account_uid text;
BEGIN
    IF NOT is_acceptable_hash(p_hash) THEN
        RAISE EXCEPTION 'invalid-password-hash' USING ERRCODE = 'OA422';
    END IF;
    UPDATE accounts SET password_hash = verifier_of(p_hash) WHERE email = normalized RETURNING uid INTO account_uid;
    IF account_uid IS NULL THEN
        RETURN false;
    END IF;
    DELETE FROM sessions WHERE uid = account_uid;
    DELETE FROM sign_in_failures WHERE email = normalized;
    RETURN true;
END $$;

CREATE OR REPLACE FUNCTION session_account(p_session bytea)
RETURNS TABLE (uid text, email text, display_name text, email_verified boolean)
LANGUAGE sql SECURITY DEFINER SET search_path = :"auth_schema", pg_temp AS $$
    SELECT a.uid, a.email, a.display_name, a.email_verified
    FROM sessions s JOIN accounts a ON a.uid = s.uid WHERE s.secret_hash = p_session;
$$;

CREATE OR REPLACE FUNCTION end_session(p_session bytea) RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = :"auth_schema", pg_temp AS $$
    DELETE FROM sessions WHERE secret_hash = p_session;
$$;

-- Only the session's own account can be renamed.
CREATE OR REPLACE FUNCTION set_display_name(p_session bytea, p_name text) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = :"auth_schema", pg_temp AS $$
BEGIN
    UPDATE accounts a SET display_name = p_name
    FROM sessions s WHERE s.secret_hash = p_session AND a.uid = s.uid;
    RETURN FOUND;
END $$;

CREATE OR REPLACE FUNCTION request_email_verification(p_session bytea) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = :"auth_schema", pg_temp AS $$
BEGIN
    INSERT INTO outbox(kind, email, uid)
    SELECT 'verify_email', a.email, a.uid FROM sessions s JOIN accounts a ON a.uid = s.uid
    WHERE s.secret_hash = p_session;
    RETURN FOUND;
END $$;

-- Says nothing about whether the account exists.
CREATE OR REPLACE FUNCTION request_password_reset(p_email text) RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = :"auth_schema", pg_temp AS $$
    INSERT INTO outbox(kind, email, uid) SELECT 'password_reset', email, uid FROM accounts WHERE email = p_email;
$$;

-- The mail requests hold other accounts' addresses: for the database owner only.
CREATE OR REPLACE FUNCTION outbox_messages()
RETURNS TABLE (id bigint, kind text, email text, uid text, requested_at timestamptz)
LANGUAGE sql SECURITY DEFINER SET search_path = :"auth_schema", pg_temp AS $$
    SELECT id, kind, email, uid, requested_at FROM outbox ORDER BY id;
$$;

-- What the device role may do: call these functions, nothing more in this schema.
REVOKE ALL ON ALL FUNCTIONS IN SCHEMA :"auth_schema" FROM PUBLIC;
REVOKE ALL ON ALL FUNCTIONS IN SCHEMA :"auth_schema" FROM :"device_role";
GRANT USAGE ON SCHEMA :"auth_schema" TO :"device_role";
GRANT EXECUTE ON FUNCTION sign_in_parameters(text), sign_in_finish(text, text, bytea, bytea),
    create_account(text, text, bytea, bytea), session_account(bytea), end_session(bytea),
    set_display_name(bytea, text), request_email_verification(bytea), request_password_reset(text)
    TO :"device_role";

-- The documents: read and write rows, never change the tables themselves.
CREATE SCHEMA IF NOT EXISTS :"docdb_schema";
SET search_path = :"docdb_schema", pg_temp;
CREATE TABLE IF NOT EXISTS documents (path text PRIMARY KEY, collection text NOT NULL,
    doc_id text NOT NULL, revision bigint NOT NULL, data jsonb);
CREATE INDEX IF NOT EXISTS documents_by_collection ON documents (collection);
CREATE TABLE IF NOT EXISTS changes (seq bigserial PRIMARY KEY, path text NOT NULL);
CREATE TABLE IF NOT EXISTS applied_writes (id text PRIMARY KEY,
    applied_at timestamptz NOT NULL DEFAULT clock_timestamp());
GRANT USAGE ON SCHEMA :"docdb_schema" TO :"device_role";
GRANT SELECT, INSERT, UPDATE ON documents, changes, applied_writes TO :"device_role";
GRANT USAGE ON SEQUENCE changes_seq_seq TO :"device_role";
RESET search_path;
