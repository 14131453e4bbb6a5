-- Accounts of the shared PostgreSQL database. Run once by the database owner:
--   psql "<owner connection>" -v auth_schema=orvanel_auth -v docdb_schema=orvanel \
--        -v device_role=orvanel_device -f schema.sql
-- The device role (the one in ORVANEL_DATABASE on every device) never reads the
-- account tables: it may only call the functions below, which run as their owner
-- (SECURITY DEFINER) with a pinned search_path. The stored Argon2id hash never
-- leaves the server: sign-in hands out only the hash's parameters and salt, the
-- device derives the hash and the server compares.

CREATE SCHEMA IF NOT EXISTS :"auth_schema";
REVOKE ALL ON SCHEMA :"auth_schema" FROM PUBLIC;
SET search_path = :"auth_schema", pg_temp;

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
REVOKE ALL ON ALL TABLES IN SCHEMA :"auth_schema" FROM PUBLIC;
REVOKE ALL ON ALL SEQUENCES IN SCHEMA :"auth_schema" FROM PUBLIC;

-- 5 failed sign-ins per e-mail within 15 minutes, then refusal until the oldest leaves the window.
CREATE OR REPLACE FUNCTION check_sign_in_limit(p_email text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = :"auth_schema", pg_temp AS $$
BEGIN
    DELETE FROM sign_in_failures WHERE failed_at < clock_timestamp() - interval '15 minutes';
    IF (SELECT count(*) FROM sign_in_failures
        WHERE email = p_email AND failed_at >= clock_timestamp() - interval '15 minutes') >= 5 THEN
        RAISE EXCEPTION 'too-many-requests' USING ERRCODE = 'OA429';
    END IF;
END $$;

-- The Argon2id parameters and salt of the stored hash ("$argon2id$v=..$m=..,t=..,p=..$salt"),
-- NULL for an unknown e-mail.
CREATE OR REPLACE FUNCTION sign_in_parameters(p_email text) RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = :"auth_schema", pg_temp AS $$
DECLARE
    stored text;
BEGIN
    PERFORM check_sign_in_limit(p_email);
    SELECT password_hash INTO stored FROM accounts WHERE email = p_email;
    IF stored IS NULL THEN
        INSERT INTO sign_in_failures(email) VALUES (p_email);
        RETURN NULL;
    END IF;
    RETURN regexp_replace(stored, '\$[^$]*$', '');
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
    IF account.uid IS NULL OR account.password_hash <> p_hash THEN
        INSERT INTO sign_in_failures(email) VALUES (p_email);
        RETURN;
    END IF;
    DELETE FROM sign_in_failures f WHERE f.email = p_email;
    DELETE FROM sessions s WHERE s.secret_hash = p_replaced;
    INSERT INTO sessions(secret_hash, uid) VALUES (p_session, account.uid);
    RETURN QUERY SELECT account.uid, account.email, account.display_name, account.email_verified;
END $$;

CREATE OR REPLACE FUNCTION create_account(p_uid text, p_email text, p_hash text, p_session bytea, p_replaced bytea)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = :"auth_schema", pg_temp AS $$
BEGIN
    INSERT INTO accounts(uid, email, password_hash) VALUES (p_uid, p_email, p_hash);
    DELETE FROM sessions s WHERE s.secret_hash = p_replaced;
    INSERT INTO sessions(secret_hash, uid) VALUES (p_session, p_uid);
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

CREATE OR REPLACE FUNCTION outbox_messages()
RETURNS TABLE (id bigint, kind text, email text, uid text, requested_at timestamptz)
LANGUAGE sql SECURITY DEFINER SET search_path = :"auth_schema", pg_temp AS $$
    SELECT id, kind, email, uid, requested_at FROM outbox ORDER BY id;
$$;

-- What the device role may do: call the functions, nothing more in this schema.
REVOKE ALL ON ALL FUNCTIONS IN SCHEMA :"auth_schema" FROM PUBLIC;
GRANT USAGE ON SCHEMA :"auth_schema" TO :"device_role";
GRANT EXECUTE ON FUNCTION sign_in_parameters(text), sign_in_finish(text, text, bytea, bytea),
    create_account(text, text, text, bytea, bytea), session_account(bytea), end_session(bytea),
    set_display_name(bytea, text), request_email_verification(bytea), request_password_reset(text),
    outbox_messages() TO :"device_role";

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
