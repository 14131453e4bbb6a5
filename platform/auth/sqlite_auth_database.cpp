#include "sqlite_auth_database.h"

#include "auth_error.h"
#include "sign_in_limit.h"

#include <sqlite3.h>

#include <chrono>
#include <type_traits>

namespace auth {

namespace {

// Run at every opening, so each statement must tolerate existing objects; IF NOT EXISTS leaves an
// existing table as it is, so a column added here does not reach older files.
const char *const schema = R"sql(
CREATE TABLE IF NOT EXISTS auth_accounts (
    uid TEXT PRIMARY KEY,
    email TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    display_name TEXT,
    email_verified INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS auth_sessions (
    secret_hash BLOB PRIMARY KEY,
    uid TEXT NOT NULL REFERENCES auth_accounts(uid) ON DELETE CASCADE,
    created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS auth_sign_in_failures (
    email TEXT NOT NULL,
    failed_at_ms INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS auth_sign_in_failures_by_email ON auth_sign_in_failures (email, failed_at_ms);
CREATE TABLE IF NOT EXISTS auth_outbox (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    kind TEXT NOT NULL,
    email TEXT NOT NULL,
    uid TEXT NOT NULL,
    requested_at TEXT NOT NULL
);
)sql";

const QString passwordProvider = QStringLiteral("password");

// Reads the connection's latest error, so call it before any other SQLite call on that connection.
[[noreturn]] void fail(sqlite3 *db, const char *step)
{
    throw authError(codes::internal, QStringLiteral("Base des comptes indisponible (%1) : %2")
                                         .arg(QLatin1String(step), QString::fromUtf8(sqlite3_errmsg(db))));
}

// UTC in a fixed layout: 14:05 at UTC+2 is stored ending in T12:05:00.000Z. outbox() parses the
// same format back.
QString utcText(const QDateTime &at)
{
    return at.toUTC().toString(Qt::ISODateWithMs);
}

// A prepared statement with positional parameters, finalised on scope exit.
class Statement {
public:
    Statement(sqlite3 *db, const char *sql) : m_db(db)
    {
        // A failed prepare leaves no statement behind, so nothing leaks although the destructor
        // does not run when the constructor throws.
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            fail(db, "preparation");
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(const QString &text)
    {
        // A null string becomes SQL NULL, while an empty but non-null one stays an empty text.
        if (text.isNull()) {
            sqlite3_bind_null(m_stmt, ++m_index);
        } else {
            const QByteArray utf8 = text.toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is gone before the
            // statement runs.
            sqlite3_bind_text(m_stmt, ++m_index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        return *this;
    }
    Statement &bind(qint64 value)
    {
        sqlite3_bind_int64(m_stmt, ++m_index, value);
        return *this;
    }
    Statement &bind(const QByteArray &blob)
    {
        sqlite3_bind_blob(m_stmt, ++m_index, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
        return *this;
    }

    // True while a row is available.
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail(m_db, "lecture ou ecriture");
        return false;
    }
    // For callers that must tell one failure from another; step() would throw on any of them.
    int stepCode() { return sqlite3_step(m_stmt); }

    QString text(int column) const
    {
        if (sqlite3_column_type(m_stmt, column) == SQLITE_NULL)
            return {};
        // Fetch the text before its length: this call may convert the value, and the byte count
        // must describe the converted form.
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column));
    }
    std::optional<QString> optionalText(int column) const
    {
        if (sqlite3_column_type(m_stmt, column) == SQLITE_NULL)
            return std::nullopt;
        return text(column);
    }
    QByteArray bytes(int column) const
    {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
        return QByteArray(data, sqlite3_column_bytes(m_stmt, column));
    }
    qint64 integer(int column) const { return sqlite3_column_int64(m_stmt, column); }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
    // SQLite numbers parameters from 1, hence the increment before each use. Binds must follow the
    // order of the question marks.
    int m_index = 0;
};

// readAccount picks these columns by position, so change both together. The trailing space lets a
// WHERE clause be appended.
constexpr const char *accountColumns = "SELECT uid, email, display_name, email_verified, password_hash FROM auth_accounts ";

std::optional<AccountRecord> readAccount(Statement &query)
{
    if (!query.step())
        return std::nullopt;
    AccountRecord record;
    record.user.uid = query.text(0);
    record.user.email = query.text(1);
    record.user.displayName = query.optionalText(2);
    record.user.emailVerified = query.integer(3) != 0;
    record.user.providerIds = QStringList{passwordProvider};
    record.passwordHash = query.text(4).toUtf8();
    return record;
}

} // namespace

SqliteAuthDatabase::SqliteAuthDatabase(QString path) : m_path(std::move(path)) {}

SqliteAuthDatabase::~SqliteAuthDatabase()
{
    sqlite3_close_v2(m_db);
}

// A failed opening or setup leaves m_db null, so the next call starts again from the beginning.
sqlite3 *SqliteAuthDatabase::connection()
{
    if (m_db)
        return m_db;
    const QByteArray path = m_path.toUtf8();
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        const QString reason = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("memoire insuffisante");
        // SQLite can hand back a handle even when opening fails, and it must be closed; closing
        // null does nothing.
        sqlite3_close_v2(db);
        throw authError(codes::internal, QStringLiteral("Base des comptes inaccessible : %1").arg(reason));
    }
    // Set before the setup because execute() works on m_db; the handler below resets it.
    m_db = db;
    try {
        // Comes first so that the following steps already wait up to 5 seconds for a lock held
        // elsewhere.
        sqlite3_busy_timeout(m_db, 5000);
        // Foreign keys are a per-connection setting; without it, sessions of a deleted account
        // would not be removed by the cascade.
        execute("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
        execute(schema);
    } catch (...) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw;
    }
    return m_db;
}

void SqliteAuthDatabase::execute(const char *sql)
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(m_db, "execution");
}

std::optional<AccountRecord> SqliteAuthDatabase::findByEmail(const QString &email)
{
    // The joined string lives only until the end of this line, which is enough because SQLite
    // keeps its own copy. The comparison is case-sensitive, so the e-mail must be in the form it
    // was stored in.
    Statement query(connection(), (std::string(accountColumns) + "WHERE email = ?").c_str());
    query.bind(email);
    return readAccount(query);
}

std::optional<AccountRecord> SqliteAuthDatabase::findByUid(const QString &uid)
{
    Statement query(connection(), (std::string(accountColumns) + "WHERE uid = ?").c_str());
    query.bind(uid);
    return readAccount(query);
}

void SqliteAuthDatabase::insertAccount(const AccountRecord &account, const QDateTime &createdAt)
{
    Statement insert(connection(), "INSERT INTO auth_accounts (uid, email, password_hash, display_name, email_verified, "
                                   "created_at) VALUES (?, ?, ?, ?, ?, ?)");
    // The hash is turned into a QString to pick the text overload; as a QByteArray it would be
    // stored as a blob. A missing display name becomes NULL.
    insert.bind(account.user.uid)
        .bind(account.user.email.value_or(QString()))
        .bind(QString::fromUtf8(account.passwordHash))
        .bind(account.user.displayName.value_or(QString()))
        .bind(qint64(account.user.emailVerified))
        .bind(utcText(createdAt));
    const int rc = insert.stepCode();
    if (rc == SQLITE_DONE)
        return;
    // The table's constraint decides, so two simultaneous creations cannot both succeed. A
    // repeated uid gives a primary-key code instead of this one. The code is read before
    // findByEmail, whose own statements would replace it.
    if (sqlite3_extended_errcode(m_db) == SQLITE_CONSTRAINT_UNIQUE && findByEmail(account.user.email.value_or(QString())))
        throw authError(codes::emailAlreadyInUse);
    fail(m_db, "creation du compte");
}

bool SqliteAuthDatabase::setDisplayName(const QString &uid, const QString &displayName)
{
    Statement update(connection(), "UPDATE auth_accounts SET display_name = ? WHERE uid = ?");
    update.bind(displayName).bind(uid);
    update.step();
    // SQLite counts matched rows even when the name is unchanged, so false means the uid is
    // unknown.
    return sqlite3_changes(m_db) > 0;
}

// The deduced return type requires this definition to stay above its callers. A body must not call
// another method that uses inTransaction, since SQLite refuses a nested BEGIN.
template <typename Body>
auto SqliteAuthDatabase::inTransaction(Body body)
{
    connection();
    // Takes the write lock at once, so no other writer can slip in between what the body reads and
    // what it writes.
    execute("BEGIN IMMEDIATE");
    try {
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            execute("COMMIT");
        } else {
            auto result = body();
            execute("COMMIT");
            return result;
        }
    } catch (...) {
        // Called directly, ignoring its result, so that a failing rollback does not replace the
        // original exception.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

bool SqliteAuthDatabase::resetPassword(const QString &email, const QByteArray &passwordHash)
{
    // The new hash, the end of all the account's sessions and the cleared failures take effect
    // together or not at all.
    return inTransaction([&] {
        const auto account = findByEmail(email);
        if (!account)
            return false;
        Statement update(m_db, "UPDATE auth_accounts SET password_hash = ? WHERE uid = ?");
        update.bind(QString::fromUtf8(passwordHash)).bind(account->user.uid);
        update.step();
        Statement revoke(m_db, "DELETE FROM auth_sessions WHERE uid = ?");
        revoke.bind(account->user.uid);
        revoke.step();
        forgetSignInFailures(email);
        return true;
    });
}

// Counts the attempt as a failure before the password is checked, so parallel attempts cannot
// share one free place. A successful sign-in must therefore be followed by forgetSignInFailures.
// With four recent rows the next attempt is recorded and allowed; the one after finds five and is
// refused.
bool SqliteAuthDatabase::reserveSignInAttempt(const QString &email, const QDateTime &now)
{
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const qint64 windowStartMs = nowMs - std::chrono::milliseconds(SignInLimit::window).count();
    return inTransaction([&] {
        // Prunes every e-mail's expired rows, so the count below needs no time condition.
        Statement prune(m_db, "DELETE FROM auth_sign_in_failures WHERE failed_at_ms <= ?");
        prune.bind(windowStartMs);
        prune.step();
        Statement count(m_db, "SELECT count(*) FROM auth_sign_in_failures WHERE email = ?");
        count.bind(email);
        count.step();
        // A refused attempt adds no row and so does not prolong the wait; the pruning is still
        // committed.
        if (count.integer(0) >= SignInLimit::maxFailures)
            return false;
        Statement record(m_db, "INSERT INTO auth_sign_in_failures (email, failed_at_ms) VALUES (?, ?)");
        record.bind(email).bind(nowMs);
        record.step();
        return true;
    });
}

void SqliteAuthDatabase::forgetSignInFailures(const QString &email)
{
    Statement forget(connection(), "DELETE FROM auth_sign_in_failures WHERE email = ?");
    forget.bind(email);
    forget.step();
}

void SqliteAuthDatabase::replaceSession(const QByteArray &replacedHash, const QByteArray &secretHash,
                                        const QString &uid, const QDateTime &createdAt)
{
    // If the insert fails, for instance on an unknown uid, the rollback keeps the old session. An
    // empty replacedHash means there is none to end.
    inTransaction([&] {
        if (!replacedHash.isEmpty())
            deleteSession(replacedHash);
        Statement insert(m_db, "INSERT INTO auth_sessions (secret_hash, uid, created_at) VALUES (?, ?, ?)");
        insert.bind(secretHash).bind(uid).bind(utcText(createdAt));
        insert.step();
    });
}

std::optional<QString> SqliteAuthDatabase::sessionUid(const QByteArray &secretHash)
{
    Statement query(connection(), "SELECT uid FROM auth_sessions WHERE secret_hash = ?");
    query.bind(secretHash);
    if (!query.step())
        return std::nullopt;
    return query.text(0);
}

// An unknown hash deletes nothing and is not an error.
void SqliteAuthDatabase::deleteSession(const QByteArray &secretHash)
{
    Statement remove(connection(), "DELETE FROM auth_sessions WHERE secret_hash = ?");
    remove.bind(secretHash);
    remove.step();
}

void SqliteAuthDatabase::insertOutbox(const QString &kind, const QString &email, const QString &uid,
                                      const QDateTime &requestedAt)
{
    Statement insert(connection(), "INSERT INTO auth_outbox (kind, email, uid, requested_at) VALUES (?, ?, ?, ?)");
    insert.bind(kind).bind(email).bind(uid).bind(utcText(requestedAt));
    insert.step();
}

QList<OutboxMessage> SqliteAuthDatabase::outbox()
{
    // Ids only grow, so this is the order in which the requests were inserted.
    Statement query(connection(), "SELECT id, kind, email, uid, requested_at FROM auth_outbox ORDER BY id");
    QList<OutboxMessage> messages;
    while (query.step()) {
        QDateTime requestedAt = QDateTime::fromString(query.text(4), Qt::ISODateWithMs);
        messages.append(OutboxMessage{query.integer(0), query.text(1), query.text(2), query.text(3), requestedAt});
    }
    return messages;
}

} // namespace auth
