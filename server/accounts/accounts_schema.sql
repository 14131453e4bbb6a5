-- The accounts of the document server, touched only by the server's own role. Run by every
-- server at start (under an advisory lock, in one transaction); running it again upgrades an
-- older installation and keeps its accounts. :"auth_schema" is replaced by a quoted name.
-- The server derives the Argon2id hash of the password it received and keeps only a
-- SHA-256 of that derived hash (the verifier), so a copy of the accounts table does not
-- sign anybody in.

CREATE SCHEMA IF NOT EXISTS :"auth_schema";
REVOKE ALL ON SCHEMA :"auth_schema" FROM PUBLIC;
SET LOCAL search_path = :"auth_schema", pg_temp;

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
-- Mail requests, sent through the relay by the servers' senders, never read by a device.
-- A mail is marked sent once the relay has taken it; until then a sender holds its row locked
-- while it talks to the relay, so that a sender that dies leaves it to the next one.
CREATE TABLE IF NOT EXISTS outbox (
    id bigserial PRIMARY KEY,
    kind text NOT NULL,
    email text NOT NULL,
    uid text NOT NULL,
    requested_at timestamptz NOT NULL DEFAULT clock_timestamp()
);
ALTER TABLE outbox ADD COLUMN IF NOT EXISTS attempts integer NOT NULL DEFAULT 0;
ALTER TABLE outbox ADD COLUMN IF NOT EXISTS next_attempt_at timestamptz NOT NULL DEFAULT '-infinity';
ALTER TABLE outbox ADD COLUMN IF NOT EXISTS sent_at timestamptz;
ALTER TABLE outbox ADD COLUMN IF NOT EXISTS given_up_at timestamptz;
ALTER TABLE outbox ADD COLUMN IF NOT EXISTS last_error text;
CREATE INDEX IF NOT EXISTS outbox_pending ON outbox (next_attempt_at) WHERE sent_at IS NULL AND given_up_at IS NULL;
-- The links of the mails sent: a SHA-256 of each random token, never the token itself.
CREATE TABLE IF NOT EXISTS mail_tokens (
    token_hash bytea PRIMARY KEY,
    kind text NOT NULL,
    uid text NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,
    expires_at timestamptz NOT NULL,
    used_at timestamptz
);
CREATE INDEX IF NOT EXISTS mail_tokens_by_uid ON mail_tokens (uid, kind);
-- The last password reset asked for each address, known or not: at most one per interval.
CREATE TABLE IF NOT EXISTS reset_requests (
    email text PRIMARY KEY,
    requested_at timestamptz NOT NULL
);
-- The same for the address checks of the accounts.
CREATE TABLE IF NOT EXISTS verification_requests (
    email text PRIMARY KEY,
    requested_at timestamptz NOT NULL
);
REVOKE ALL ON ALL TABLES IN SCHEMA :"auth_schema" FROM PUBLIC;
REVOKE ALL ON ALL SEQUENCES IN SCHEMA :"auth_schema" FROM PUBLIC;

-- Devices used to reach the accounts through these functions with a database role of their
-- own; they now go through the server only.
DROP FUNCTION IF EXISTS sign_in_parameters(text);
DROP FUNCTION IF EXISTS sign_in_finish(text, text, bytea, bytea);
DROP FUNCTION IF EXISTS check_sign_in_limit(text);
DROP FUNCTION IF EXISTS create_account(text, text, bytea, bytea);
DROP FUNCTION IF EXISTS create_account(text, text, text, bytea, bytea);
DROP FUNCTION IF EXISTS session_account(bytea);
DROP FUNCTION IF EXISTS end_session(bytea);
DROP FUNCTION IF EXISTS set_display_name(bytea, text);
DROP FUNCTION IF EXISTS request_email_verification(bytea);
DROP FUNCTION IF EXISTS request_password_reset(text);
DROP FUNCTION IF EXISTS outbox_messages();

-- What the server keeps of a derived hash text: its parameters and salt, and a SHA-256 of the whole.
CREATE OR REPLACE FUNCTION verifier_of(p_hash text) RETURNS text
LANGUAGE sql IMMUTABLE SET search_path = :"auth_schema", pg_temp AS $$
    SELECT regexp_replace(p_hash, '\$[^$]*$', '') || '$' || encode(sha256(convert_to(p_hash, 'UTF8')), 'hex');
$$;
-- Accounts stored by an older version kept the derived hash itself.
UPDATE accounts SET password_hash = verifier_of(password_hash) WHERE password_hash !~ '\$[0-9a-f]{64}$';

-- A derived hash text as libsodium writes it, with at least its interactive cost.
CREATE OR REPLACE FUNCTION is_acceptable_hash(p_hash text) RETURNS boolean
LANGUAGE sql IMMUTABLE SET search_path = :"auth_schema", pg_temp AS $$
    SELECT coalesce(p_hash ~ '^\$argon2id\$v=19\$m=[0-9]{1,9},t=[0-9]{1,9},p=1\$[A-Za-z0-9+/]{22}\$[A-Za-z0-9+/]{43}$'
        AND substring(p_hash FROM 'm=([0-9]+)')::bigint >= 65536
        AND substring(p_hash FROM 't=([0-9]+)')::bigint >= 2, false);
$$;

-- For the database owner acting on a password-reset request: p_hash is the derived hash text
-- of the new password (libsodium's crypto_pwhash_str). Ends every kept session.
CREATE OR REPLACE FUNCTION reset_password(p_email text, p_hash text) RETURNS boolean
LANGUAGE plpgsql SET search_path = :"auth_schema", pg_temp AS $$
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
-- Sessions ended by whatever means (sign-out on another server, a password reset, an account
-- deleted) ring the servers, which end them on every connection that carries them.
CREATE OR REPLACE FUNCTION sessions_ended() RETURNS trigger
LANGUAGE plpgsql SET search_path = :"auth_schema", pg_temp AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM ended) THEN
        PERFORM pg_notify(TG_TABLE_SCHEMA || '_sessions', '');
    END IF;
    RETURN NULL;
END $$;
CREATE OR REPLACE TRIGGER sessions_ended AFTER DELETE ON sessions
    REFERENCING OLD TABLE AS ended FOR EACH STATEMENT EXECUTE FUNCTION sessions_ended();
-- A mail request rings the servers' senders.
CREATE OR REPLACE FUNCTION outbox_added() RETURNS trigger
LANGUAGE plpgsql SET search_path = :"auth_schema", pg_temp AS $$
BEGIN
    PERFORM pg_notify(TG_TABLE_SCHEMA || '_outbox', '');
    RETURN NULL;
END $$;
CREATE OR REPLACE TRIGGER outbox_added AFTER INSERT ON outbox
    FOR EACH STATEMENT EXECUTE FUNCTION outbox_added();
REVOKE ALL ON ALL FUNCTIONS IN SCHEMA :"auth_schema" FROM PUBLIC;
