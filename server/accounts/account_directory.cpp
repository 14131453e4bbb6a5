/*
 * Serves accounts, sessions and mailed links from PostgreSQL tables. Public methods check their
 * input, then run their SQL through guarded(), which connects and rewords database failures; work
 * that must succeed or fail as a whole also goes inside a transaction. New passwords are derived
 * before the transaction opens, while signing in derives inside it, under a lock on the address.
 * Session secrets are stored and looked up by hash. The methods share one connection, so calls
 * must not overlap, and the tables made by ensureSchema() must exist before the other queries run.
 */
#include "account_directory.h"

#include "accounts_schema.h"
#include "derivation_frames.h"
#include "password_verifier.h"

#include "platform/auth/auth_error.h"
#include "platform/auth/credential_rules.h"
#include "platform/auth/outbox_message.h"
#include "platform/auth/session_tokens.h"
#include "platform/auth/sign_in_limit.h"
#include "platform/auth/sodium_ready.h"
#include "platform/docdb/postgres/pg_connection.h"

#include <QLoggingCategory>
#include <QScopeGuard>

#include <sodium.h>

#include <algorithm>
#include <chrono>

namespace server {

using docdb::PgConnection;
using docdb::PgResult;

namespace {

Q_LOGGING_CATEGORY(accountsLog, "orvanel.server.accounts")

constexpr int uidLength = 20;
// How long a sign-in may wait for its turn at an address.
constexpr std::chrono::milliseconds addressTurnWait = std::chrono::minutes(2);

// PostgreSQL's hex input form for bytea: the bytes 01 AB become the text \x01ab. Empty input gives
// \x, a zero-length value and not NULL.
QByteArray byteaParam(const QByteArray &bytes)
{
    return "\\x" + bytes.toHex();
}

QByteArray secretParam(const QString &secret)
{
    return byteaParam(auth::sessionSecretHash(secret));
}

QString newUid()
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Comes before the first random draw, because libsodium has to be initialised before use.
    auth::ensureSodium();
    QString uid(uidLength, Qt::Uninitialized);
    // sizeof counts the closing NUL, hence the minus 1: 62 characters to draw from. Twenty of them
    // give about 119 bits, so no check for an existing uid is made here.
    for (QChar &c : uid)
        c = QLatin1Char(alphabet[randombytes_uniform(sizeof alphabet - 1)]);
    return uid;
}

// Columns: uid, email, display_name, email_verified.
auth::AuthUser userFromRow(const PgResult &rows, int row)
{
    auth::AuthUser user;
    user.uid = rows.text(row, 0);
    user.email = rows.text(row, 1);
    // A NULL name leaves the field as AuthUser sets it.
    if (!rows.isNull(row, 2))
        user.displayName = rows.text(row, 2);
    // PostgreSQL's text format writes a boolean as t or f.
    user.emailVerified = rows.bytes(row, 3) == "t";
    user.providerIds = QStringList{QStringLiteral("password")};
    return user;
}

// The database's failures in the words the login page knows; its own text stays in the server's log.
docdb::CloudError translated(const docdb::CloudError &error)
{
    // Errors already in the login page's words pass unchanged; below they would be flattened to an
    // internal error.
    if (error.tag() == auth::authErrorTag)
        return error;
    // No constraint is looked at: alreadyExists from whichever statement is answered as an e-mail
    // in use. A new unique column would need telling apart here.
    if (error.code() == docdb::codes::alreadyExists)
        return auth::authError(auth::codes::emailAlreadyInUse);
    qCWarning(accountsLog).noquote() << "Comptes : echec" << error.code() << "(detail technique :" << error.message() << ")";
    if (error.code() == docdb::codes::unavailable)
        return auth::authError(QStringLiteral("network-request-failed"),
                               QStringLiteral("Le serveur des comptes est injoignable."));
    return auth::authError(auth::codes::internal, QStringLiteral("Erreur du serveur des comptes."));
}

// Returned from the transaction as a value rather than thrown, so that a refused attempt still
// commits its failure row.
enum class Verdict { granted, wrongCredential, locked };

} // namespace

// Starts as a refusal: the account is filled in only on the path that ends with granted.
struct AccountDirectory::SignInAttempt {
    Verdict verdict = Verdict::wrongCredential;
    SignedInAccount account;
};

AccountDirectory::AccountDirectory(docdb::PgConnection &connection, QString authSchema, QStringList derivationCommand)
    : m_connection(connection), m_authSchema(std::move(authSchema)), m_deriver(std::move(derivationCommand))
{
    // Checked once here because sql() later pastes the name into the text of statements, where it
    // cannot be a bound parameter.
    PgConnection::checkIdentifier(m_authSchema);
}

// With a schema named auth, @.accounts becomes "auth".accounts. Each @. in the text is replaced,
// even inside a quoted SQL string, so those two characters must serve no other purpose in a
// statement. Values from callers travel as parameters.
QByteArray AccountDirectory::sql(const char *text) const
{
    // "@." stands for the account schema, so that the connection's search_path may name another.
    return QByteArray(text).replace("@.", '"' + m_authSchema.toUtf8() + "\".");
}

// Runs fn on a connected connection and passes its result through. Only docdb::CloudError is
// translated; other exceptions leave as they are.
template <typename Fn>
auto AccountDirectory::guarded(Fn fn) -> decltype(fn())
{
    try {
        // Inside the try, so that a failure to connect is translated like a failed statement.
        m_connection.connect();
        return fn();
    } catch (const docdb::CloudError &error) {
        throw translated(error);
    }
}

void AccountDirectory::ensureSchema()
{
    const QByteArray script = accountsSchemaScript(m_authSchema);
    // Made now rather than at the first unknown address, whose answer would otherwise take longer.
    unknownAccountVerifier(m_deriver);
    guarded([&] {
        m_connection.transaction([&] {
            // Servers starting together would otherwise race on CREATE ... IF NOT EXISTS.
            m_connection.exec("SELECT pg_advisory_xact_lock(hashtextextended($1, 0))",
                              {"orvanel accounts schema " + m_authSchema.toUtf8()});
            // Runs in the transaction that took the lock: the lock is released when that
            // transaction ends, so a separate one would leave the script unprotected.
            m_connection.execScript(script);
        });
    });
}

// Must run inside a transaction, or the advisory lock would be gone as soon as its own statement
// ended. Expects the address as auth::checkedEmail returns it, since the lock key, the failure
// rows and the account lookup all compare its exact bytes.
AccountDirectory::SignInAttempt AccountDirectory::attemptSignIn(const QString &email, const QString &password)
{
    const QByteArray address = email.toUtf8();
    // Held to the end of the transaction: the count, the comparison and the failure recorded
    // after it are one step for every caller of this address, on every server. Waiting for it
    // behind other guesses, each a password derivation, is no sign of a silent server: on a
    // small machine many guesses at once wait longer than a statement's usual answer.
    {
        const std::chrono::milliseconds usual = m_connection.responseTimeout();
        // The larger of the two, so a longer configured wait is not cut: 30 seconds becomes 2
        // minutes, 5 minutes stays 5 minutes.
        m_connection.setResponseTimeout(std::max(usual, addressTurnWait));
        // Restores the usual wait at the end of this block, also when the lock statement throws,
        // so later statements are not given the long one.
        const auto restore = qScopeGuard([&] { m_connection.setResponseTimeout(usual); });
        // The schema is part of the key, so the same address in two account schemas does not wait
        // on itself. Two addresses whose hashes collide would merely take turns.
        m_connection.exec("SELECT pg_advisory_xact_lock(hashtextextended($1, 0))",
                          {"orvanel sign-in " + m_authSchema.toUtf8() + ' ' + address});
    }
    // The count is read as minutes, so the unit of SignInLimit::window and this word must change
    // together.
    const QByteArray window = QByteArray::number(qint64(auth::SignInLimit::window.count())) + " minutes";
    // clock_timestamp() reads the time at this statement. now() would give the start of the
    // transaction, which may lie well before the end of the wait for the lock.
    const qint64 recentFailures =
        m_connection
            .exec(sql("SELECT count(*) FROM @.sign_in_failures WHERE email = $1 AND failed_at >= clock_timestamp() - $2::interval"),
                  {address, window})
            .int64(0, 0);
    SignInAttempt attempt;
    // With a maximum of 5, counts 0 to 4 go on to the comparison and 5 is refused, even for the
    // right password. A refused attempt adds no row, so the lock is not prolonged by trying and
    // ends as old failures leave the window.
    if (recentFailures >= auth::SignInLimit::maxFailures) {
        attempt.verdict = Verdict::locked;
        return attempt;
    }
    const PgResult rows = m_connection.exec(
        sql("SELECT uid, email, display_name, email_verified, password_hash FROM @.accounts WHERE email = $1"), {address});
    // The first four columns keep the order userFromRow() reads; the hash is appended as column 4.
    const bool known = rows.rows() == 1;
    // An unknown address costs the same derivation as a wrong password.
    const bool matches = verifierMatches(m_deriver, known ? rows.bytes(0, 4).toByteArray() : unknownAccountVerifier(m_deriver), password);
    // The known flag is tested by itself, so a match against the unknown-account verifier cannot
    // sign anyone in. Failures are recorded for unknown addresses too, so being locked does not
    // reveal whether an account exists.
    if (!known || !matches) {
        m_connection.exec(sql("INSERT INTO @.sign_in_failures (email) VALUES ($1)"), {address});
        return attempt;
    }
    // A success starts the count again: after four failures and one success, the next failure is
    // the first.
    m_connection.exec(sql("DELETE FROM @.sign_in_failures WHERE email = $1"), {address});
    attempt.account.user = userFromRow(rows, 0);
    attempt.account.secret = openSession(attempt.account.user.uid);
    attempt.verdict = Verdict::granted;
    return attempt;
}

// Called within the caller's transaction, so the session is stored together with the new account
// or the cleared failures.
QString AccountDirectory::openSession(const QString &uid)
{
    QString secret = auth::newSessionSecret();
    m_connection.exec(sql("INSERT INTO @.sessions (secret_hash, uid) VALUES ($1::bytea, $2)"),
                      {secretParam(secret), uid.toUtf8()});
    return secret;
}

// Uses the same window as the count in attemptSignIn(), so only rows that no longer count are
// deleted and skipping some does no harm. The inner SELECT is there because DELETE has no SKIP
// LOCKED of its own; ctid leads back to the rows it locked.
void AccountDirectory::pruneOldFailures()
{
    // Rows another server is pruning are left to it rather than waited for.
    m_connection.exec(sql("DELETE FROM @.sign_in_failures WHERE ctid = ANY(ARRAY("
                          "SELECT ctid FROM @.sign_in_failures WHERE failed_at < clock_timestamp() - $1::interval "
                          "FOR UPDATE SKIP LOCKED))"),
                      {QByteArray::number(qint64(auth::SignInLimit::window.count())) + " minutes"});
}

SignedInAccount AccountDirectory::signIn(const QString &email, const QString &password)
{
    const QString address = auth::checkedEmail(email);
    const SignInAttempt attempt = guarded([&] {
        // A statement of its own before the transaction, so its row locks are released before the
        // wait for the address begins.
        pruneOldFailures();
        // Committed before answering, so that a failure counts whatever the caller does next.
        return m_connection.transaction([&] { return attemptSignIn(address, password); });
    });
    switch (attempt.verdict) {
    case Verdict::granted:
        return attempt.account;
    case Verdict::locked:
        throw auth::authError(auth::codes::tooManyRequests);
    case Verdict::wrongCredential:
        break;
    }
    throw auth::authError(auth::codes::invalidCredential);
}

void AccountDirectory::checkNewPassword(const QString &password)
{
    if (!auth::isStrongEnoughPassword(password))
        throw auth::authError(auth::codes::weakPassword);
    // Counted in UTF-8 bytes, not characters: 10 letters é make 20 bytes. The derivation child's
    // buffer has this size, and a longer password would make it refuse the request and exit.
    if (std::size_t(password.toUtf8().size()) > derivation::maxPasswordBytes)
        throw auth::authError(auth::codes::weakPassword, QStringLiteral("Le mot de passe est trop long (%1 octets au plus).")
                                                             .arg(derivation::maxPasswordBytes));
}

// The address is not looked up first; a duplicate surfaces as alreadyExists from the INSERT, which
// guarded() turns into the e-mail-in-use error. Two simultaneous requests therefore need no extra
// lock here.
SignedInAccount AccountDirectory::createAccount(const QString &email, const QString &password)
{
    const QString address = auth::checkedEmail(email);
    checkNewPassword(password);
    // Derived before the transaction: it holds no lock meanwhile.
    const QByteArray verifier = passwordVerifier(m_deriver, password);
    return guarded([&] {
        return m_connection.transaction([&] {
            SignedInAccount created;
            created.user.uid = newUid();
            created.user.email = address;
            // Built by hand to match what userFromRow() would give for the new row; the name and
            // the verified flag keep their defaults, as the INSERT leaves them out.
            created.user.providerIds = QStringList{QStringLiteral("password")};
            m_connection.exec(sql("INSERT INTO @.accounts (uid, email, password_hash) VALUES ($1, $2, $3)"),
                              {created.user.uid.toUtf8(), address.toUtf8(), verifier});
            created.secret = openSession(created.user.uid);
            return created;
        });
    });
}

// Returns nullopt when no session matches, while a database failure throws. The callers choose the
// error code for a missing session.
std::optional<auth::AuthUser> AccountDirectory::sessionAccount(const QString &secret)
{
    const PgResult rows = guarded([&] {
        return m_connection.exec(sql("SELECT a.uid, a.email, a.display_name, a.email_verified "
                                     "FROM @.sessions s JOIN @.accounts a ON a.uid = s.uid WHERE s.secret_hash = $1::bytea"),
                                 {secretParam(secret)});
    });
    if (rows.rows() != 1)
        return std::nullopt;
    return userFromRow(rows, 0);
}

// The same lookup as account(), but a missing session is answered here like a failed sign-in.
auth::AuthUser AccountDirectory::resume(const QString &secret)
{
    std::optional<auth::AuthUser> user = sessionAccount(secret);
    if (!user)
        throw auth::authError(auth::codes::invalidCredential);
    return std::move(*user);
}

// Ending a session that is already gone deletes no row and is not an error.
void AccountDirectory::endSession(const QString &secret)
{
    guarded([&] { m_connection.exec(sql("DELETE FROM @.sessions WHERE secret_hash = $1::bytea"), {secretParam(secret)}); });
}

// Asks about all the secrets in one query by sending their hashes as a single PostgreSQL array
// literal, then matches the answers back to the secrets.
QSet<QString> AccountDirectory::keptSessions(const QStringList &secrets)
{
    QByteArray hashes = "{";
    for (const QString &secret : secrets) {
        // A size above 1 means an element already follows the opening brace.
        if (hashes.size() > 1)
            hashes += ',';
        // Escaped twice: C++ turns this into "\\x, and the array parser turns the doubled
        // backslash into one. A hash AB 01 is sent as {"\\xab01"} and read by bytea as \xab01.
        hashes += "\"\\\\x" + auth::sessionSecretHash(secret).toHex() + '"';
    }
    // An empty list gives {}, which matches no session.
    hashes += '}';
    const PgResult rows = guarded([&] {
        return m_connection.exec(sql("SELECT encode(secret_hash, 'hex') FROM @.sessions WHERE secret_hash = ANY($1::bytea[])"),
                                 {hashes});
    });
    // Both encode() and toHex() write lower-case hex, so the texts compare directly.
    QSet<QString> keptHashes;
    for (int row = 0; row < rows.rows(); ++row)
        keptHashes.insert(rows.text(row, 0));
    QSet<QString> kept;
    // The rows hold only hashes, so each secret is hashed again to find its answer. Repeated
    // secrets appear once in the result.
    for (const QString &secret : secrets) {
        if (keptHashes.contains(QString::fromLatin1(auth::sessionSecretHash(secret).toHex())))
            kept.insert(secret);
    }
    return kept;
}

// For a schema named auth this is auth_sessions; it has to be the very name the database notifies
// on.
QByteArray AccountDirectory::sessionsChannel() const
{
    return m_authSchema.toUtf8() + "_sessions";
}

auth::AuthUser AccountDirectory::setDisplayName(const QString &secret, const QString &displayName)
{
    // One statement both checks the session and changes the name, so the session cannot end in
    // between. No returned row means no such session. The RETURNING columns follow userFromRow().
    const PgResult rows = guarded([&] {
        return m_connection.exec(sql("UPDATE @.accounts a SET display_name = $2 FROM @.sessions s "
                                     "WHERE s.secret_hash = $1::bytea AND a.uid = s.uid "
                                     "RETURNING a.uid, a.email, a.display_name, a.email_verified"),
                                 {secretParam(secret), displayName.toUtf8()});
    });
    if (rows.rows() != 1)
        throw auth::authError(auth::codes::userNotFound);
    return userFromRow(rows, 0);
}

auth::AuthUser AccountDirectory::account(const QString &secret)
{
    std::optional<auth::AuthUser> user = sessionAccount(secret);
    if (!user)
        throw auth::authError(auth::codes::userNotFound);
    return std::move(*user);
}

void AccountDirectory::requestEmailVerification(const QString &secret, std::chrono::seconds interval)
{
    const QByteArray within = intervalText(interval);
    const qint64 accounts = guarded([&] {
        forgetMailRequestsOlderThan("verification_requests", within);
        // Finds the account, claims the address, and queues a mail only if the claim returned a
        // row. With 60 seconds, a request at 0 queues one; at 30 the WHERE fails, so nothing is
        // returned or queued and the stored time stays 0; at 61 the next one passes. PostgreSQL
        // runs the queued part although the final SELECT does not read it.
        const PgResult found = m_connection.exec(
            sql("WITH account AS (SELECT a.email, a.uid FROM @.sessions s JOIN @.accounts a ON a.uid = s.uid "
                "  WHERE s.secret_hash = $1::bytea), "
                "taken AS ("
                "  INSERT INTO @.verification_requests AS r (email, requested_at) SELECT email, clock_timestamp() FROM account"
                "  ON CONFLICT (email) DO UPDATE SET requested_at = excluded.requested_at"
                "  WHERE r.requested_at < clock_timestamp() - $3::interval RETURNING email), "
                "queued AS (INSERT INTO @.outbox (kind, email, uid) SELECT $2, a.email, a.uid FROM account a "
                "  JOIN taken t ON t.email = a.email RETURNING id) "
                "SELECT count(*) FROM account"),
            {secretParam(secret), auth::OutboxMessage::verifyEmail.toUtf8(), within});
        return found.int64(0, 0);
    });
    // The count tells whether the session exists, not whether a mail was queued: a request made
    // too soon counts 1 and ends silently.
    if (accounts == 0)
        throw auth::authError(auth::codes::userNotFound);
}

void AccountDirectory::requestPasswordReset(const QString &email, std::chrono::seconds interval)
{
    // Nothing is returned or thrown for an unknown address: it claims its row in reset_requests
    // like any other, and only the final join with accounts finds nobody to write to.
    const QString address = auth::checkedEmail(email);
    const QByteArray within = intervalText(interval);
    guarded([&] {
        // One row written for any address, known or not.
        forgetMailRequestsOlderThan("reset_requests", within);
        m_connection.exec(sql("WITH taken AS ("
                              "  INSERT INTO @.reset_requests AS r (email, requested_at) VALUES ($1, clock_timestamp())"
                              "  ON CONFLICT (email) DO UPDATE SET requested_at = excluded.requested_at"
                              "  WHERE r.requested_at < clock_timestamp() - $3::interval RETURNING email) "
                              "INSERT INTO @.outbox (kind, email, uid) SELECT $2, a.email, a.uid FROM @.accounts a "
                              "JOIN taken t ON t.email = a.email"),
                          {address.toUtf8(), auth::OutboxMessage::passwordReset.toUtf8(), within});
    });
}

QByteArray AccountDirectory::intervalText(std::chrono::seconds interval)
{
    return QByteArray::number(qint64(interval.count())) + " seconds";
}

// Deletes only rows older than the interval, which would no longer hold back a request, so rows
// left for a later call change no answer. The table name goes into the text unbound and must be a
// constant of this code.
void AccountDirectory::forgetMailRequestsOlderThan(const char *table, const QByteArray &within)
{
    // A few at a time, as they expire: no request waits on a long delete.
    const QByteArray name = QByteArray("@.") + table;
    // The temporary byte array lives until the end of the whole statement, so the pointer stays
    // valid while sql() reads it.
    m_connection.exec(sql(QByteArray("DELETE FROM " + name + " WHERE ctid = ANY(ARRAY(SELECT ctid FROM " + name
                                     + " WHERE requested_at < clock_timestamp() - $1::interval LIMIT 100 FOR UPDATE SKIP LOCKED))")
                              .constData()),
                      {within});
}

// Only reads: showing a link neither locks nor spends it. It may be used or expire before the form
// is sent, which is why spendLink() checks again.
MailLink AccountDirectory::mailLink(const QString &kind, const QByteArray &tokenHash)
{
    MailLink link;
    if (tokenHash.isEmpty())
        return link;
    const PgResult rows = guarded([&] {
        return m_connection.exec(sql("SELECT t.used_at IS NOT NULL, t.expires_at <= clock_timestamp(), a.email "
                                     "FROM @.mail_tokens t JOIN @.accounts a ON a.uid = t.uid "
                                     "WHERE t.token_hash = $1::bytea AND t.kind = $2"),
                                 {byteaParam(tokenHash), kind.toUtf8()});
    });
    // The kind is part of the search, so a token of another kind is treated like one that does not
    // exist.
    if (rows.rows() != 1)
        return link;
    // Used is tested first: a link that was used and has since expired is reported as used.
    if (rows.bytes(0, 0) == "t")
        link.state = LinkState::Used;
    else if (rows.bytes(0, 1) == "t")
        link.state = LinkState::Expired;
    else {
        link.state = LinkState::Valid;
        link.email = rows.text(0, 2);
    }
    return link;
}

// Sets state on every return and gives a uid only with Valid. The row lock lasts as long as the
// caller's transaction, so the caller's own change must be made in that same transaction.
std::optional<QString> AccountDirectory::spendLink(const QString &kind, const QByteArray &tokenHash, LinkState &state)
{
    // Locked: two pages sent at once with the same link spend it once.
    const PgResult rows = m_connection.exec(
        sql("SELECT uid, used_at IS NOT NULL, expires_at <= clock_timestamp() FROM @.mail_tokens "
            "WHERE token_hash = $1::bytea AND kind = $2 FOR UPDATE"),
        {byteaParam(tokenHash), kind.toUtf8()});
    if (rows.rows() != 1) {
        state = LinkState::Unknown;
        return std::nullopt;
    }
    if (rows.bytes(0, 1) == "t" || rows.bytes(0, 2) == "t") {
        state = rows.bytes(0, 1) == "t" ? LinkState::Used : LinkState::Expired;
        return std::nullopt;
    }
    state = LinkState::Valid;
    // The update below covers the link just read as well, since it has this uid, this kind and no
    // used_at.
    const QString uid = rows.text(0, 0);
    // Every link of that kind sent to the account goes with it: an older mail opens nothing more.
    m_connection.exec(sql("UPDATE @.mail_tokens SET used_at = clock_timestamp() WHERE uid = $1 AND kind = $2 AND used_at IS NULL"),
                      {uid.toUtf8(), kind.toUtf8()});
    return uid;
}

LinkState AccountDirectory::resetPasswordByLink(const QByteArray &tokenHash, const QString &password)
{
    if (tokenHash.isEmpty())
        return LinkState::Unknown;
    checkNewPassword(password);
    // Derived before the transaction: it holds no lock meanwhile.
    const QByteArray verifier = passwordVerifier(m_deriver, password);
    return guarded([&] {
        return m_connection.transaction([&] {
            LinkState state = LinkState::Unknown;
            // In the same transaction as the password change, so that a failure further down
            // leaves the link unspent.
            const std::optional<QString> uid = spendLink(mail_links::passwordReset, tokenHash, state);
            if (!uid)
                return state;
            // The e-mail is returned because failures are recorded by address, not by uid.
            const PgResult account = m_connection.exec(sql("UPDATE @.accounts SET password_hash = $2 WHERE uid = $1 RETURNING email"),
                                                       {uid->toUtf8(), verifier});
            // Rings every server, which ends these sessions on every connection that carries them.
            m_connection.exec(sql("DELETE FROM @.sessions WHERE uid = $1"), {uid->toUtf8()});
            // Clears the failures so that an owner locked out by wrong guesses can sign in with
            // the new password at once.
            if (account.rows() == 1)
                m_connection.exec(sql("DELETE FROM @.sign_in_failures WHERE email = $1"), {account.bytes(0, 0).toByteArray()});
            return state;
        });
    });
}

LinkState AccountDirectory::verifyEmailByLink(const QByteArray &tokenHash)
{
    if (tokenHash.isEmpty())
        return LinkState::Unknown;
    return guarded([&] {
        return m_connection.transaction([&] {
            LinkState state = LinkState::Unknown;
            // Spending the link and setting the flag commit together. Unlike a password reset, the
            // account's sessions are left open.
            if (const std::optional<QString> uid = spendLink(mail_links::verifyEmail, tokenHash, state))
                m_connection.exec(sql("UPDATE @.accounts SET email_verified = true WHERE uid = $1"), {uid->toUtf8()});
            return state;
        });
    });
}

} // namespace server
