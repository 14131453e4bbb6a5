/*
 * Stores boxes as rows in SQLite, with load, save and remove each queued as a job on a one-thread
 * pool. A job first calls open, which connects on first use, and changes run inside inTransaction
 * after the sync mode is set. The connection and the remembered sync mode belong to the jobs;
 * other threads only queue work and receive futures. Failures inside a job are StoreErrors, which
 * reach the caller as text: in LoadedBox::error for a load, as the future's string for the others,
 * where an empty string means success.
 */
#include "sqlite_box_database.h"

#include "box_file_reader.h"
#include "box_value_codec.h"
#include "store_error.h"

#include <QDir>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kvstore {

namespace {

// A failed open can leave no handle at all; the text then comes from the result code alone.
QString sqliteReason(sqlite3 *db, int rc)
{
    return QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

// One prepared statement; an SQLite failure throws StoreError with SQLite's reason.
class Statement {
public:
    // When prepare fails it leaves m_stmt null, so nothing leaks although the destructor does not
    // run for a constructor that throws.
    Statement(sqlite3 *db, const char *sql) : m_db(db)
    {
        check(sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr));
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int index, const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is destroyed
        // on return while the statement runs later.
        check(sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement &bindBlob(int index, const QByteArray &bytes)
    {
        check(sqlite3_bind_blob(m_stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // True while a row is available; resets itself when done.
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        // The reset lets the statement be bound and run again, as the loops that reuse one
        // statement need. It also ends the read or write the statement was holding.
        sqlite3_reset(m_stmt);
        if (rc != SQLITE_DONE)
            throw StoreError(sqliteReason(m_db, rc));
        return false;
    }
    // Runs to the end and drops any rows, which leaves the statement reset.
    void run()
    {
        while (step()) {
        }
    }
    // Columns count from 0, while bind counts from 1. The text is copied because SQLite's pointer
    // is valid only until the next step.
    QString text(int column) const
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column)),
                                 sqlite3_column_bytes(m_stmt, column));
    }
    QByteArray blob(int column) const
    {
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, column)),
                          sqlite3_column_bytes(m_stmt, column));
    }

private:
    void check(int rc) const
    {
        if (rc != SQLITE_OK)
            throw StoreError(sqliteReason(m_db, rc));
    }

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

// The old file of a box could not be read: its message is the open's.
struct BoxFileUnreadable {
    QString message;
};

// IF NOT EXISTS lets this run at each connection. The second table records that a box's old file
// is dealt with, which missing rows could not tell: a box may simply be empty.
const char *kSchema = R"sql(
CREATE TABLE IF NOT EXISTS box_entries (
    box TEXT NOT NULL,
    key TEXT NOT NULL,
    value BLOB NOT NULL,
    PRIMARY KEY (box, key)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS box_files_imported (box TEXT PRIMARY KEY) WITHOUT ROWID;
)sql";

// Existing keys are overwritten. Callers run this inside a transaction, so that the rows are kept
// or dropped together and share one commit.
void putEntries(sqlite3 *db, const QString &boxName, const QCborMap &entries)
{
    Statement insert(db, "INSERT OR REPLACE INTO box_entries (box, key, value) VALUES (?1, ?2, ?3)");
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        insert.bind(1, boxName).bind(2, it.key().toString()).bindBlob(3, it.value().toCbor()).run();
}

void deleteEntries(sqlite3 *db, const QString &boxName)
{
    Statement(db, "DELETE FROM box_entries WHERE box = ?1").bind(1, boxName).run();
}

} // namespace

SqliteBoxDatabase::SqliteBoxDatabase(QString databasePath, QString legacyFolder)
    : m_databasePath(std::move(databasePath)), m_legacyFolder(std::move(legacyFolder))
{
    // One thread turns the pool into a queue, so m_db and m_synchronous need no lock; the
    // SQLITE_OPEN_NOMUTEX in open relies on this.
    m_pool.setMaxThreadCount(1);
}

SqliteBoxDatabase::~SqliteBoxDatabase()
{
    // Queued jobs use this object and its connection, so they must finish before the close.
    m_pool.waitForDone();
    sqlite3_close_v2(m_db);
}

QString SqliteBoxDatabase::legacyFilePath(const QString &boxName) const
{
    return QDir(m_legacyFolder).filePath(boxName + QStringLiteral(".cbor"));
}

QFuture<SqliteBoxDatabase::LoadedBox> SqliteBoxDatabase::load(QString boxName)
{
    return QtConcurrent::run(&m_pool, [this, boxName = std::move(boxName)] { return loadNow(boxName); });
}

QFuture<QString> SqliteBoxDatabase::save(BoxChange change)
{
    return runReportingFailure([this, change = std::move(change)] { saveNow(change); });
}

QFuture<QString> SqliteBoxDatabase::remove(QString boxName)
{
    return runReportingFailure([this, boxName = std::move(boxName)] { removeNow(boxName); });
}

// Only StoreError becomes text; an exception of another type is not caught here.
template <typename Work>
QFuture<QString> SqliteBoxDatabase::runReportingFailure(Work work)
{
    return QtConcurrent::run(&m_pool, [work = std::move(work)] {
        try {
            work();
            return QString();
        } catch (const StoreError &error) {
            return error.message();
        }
    });
}

void SqliteBoxDatabase::open()
{
    if (m_db)
        return;
    if (!QDir().mkpath(m_legacyFolder))
        throw StoreError(QStringLiteral("Impossible de creer le dossier des boites : %1").arg(m_legacyFolder));
    const QByteArray path = QFile::encodeName(m_databasePath);
#ifdef Q_OS_UNIX
    // Boxes hold per-device data (session secrets among them): owner only. SQLite gives its
    // journal files the mode of the database file.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
#endif
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        // The reason is read before the close, because it belongs to the handle. SQLite can return
        // a handle even when opening fails, and it must be closed all the same.
        const QString reason = sqliteReason(db, rc);
        sqlite3_close_v2(db);
        throw StoreError(QStringLiteral("Impossible d'ouvrir la base des boites (%1) : %2").arg(m_databasePath, reason));
    }
    m_db = db;
    // Waits up to 5000 ms for a lock held by another connection before reporting busy.
    sqlite3_busy_timeout(m_db, 5000);
    try {
        exec("PRAGMA journal_mode=WAL");
        exec(kSchema);
    } catch (...) {
        // Clearing m_db makes the next job connect afresh instead of using a half-prepared
        // database.
        sqlite3_close_v2(std::exchange(m_db, nullptr));
        throw;
    }
}

void SqliteBoxDatabase::exec(const char *sql)
{
    char *message = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    // The text is copied before sqlite3_free releases SQLite's own buffer.
    const QString reason = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_free(message);
    if (rc != SQLITE_OK)
        throw StoreError(reason);
}

void SqliteBoxDatabase::useSynchronousMode(Persistence persistence)
{
    if (m_synchronous == persistence)
        return;
    // In WAL mode NORMAL syncs at checkpoints only: a commit survives the program being
    // killed, and FULL adds the sync of each commit that survives a power cut.
    exec(persistence == Persistence::durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
    m_synchronous = persistence;
}

template <typename Work>
void SqliteBoxDatabase::inTransaction(Work &&work)
{
    // IMMEDIATE takes the write lock at once, so a wait for another writer happens here and not
    // midway through the work. It stands outside the try because a failed BEGIN leaves nothing to
    // roll back.
    exec("BEGIN IMMEDIATE");
    try {
        work();
        exec("COMMIT");
    } catch (...) {
        // The result is ignored so that the caller gets the error that caused the rollback.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

SqliteBoxDatabase::LoadedBox SqliteBoxDatabase::loadNow(const QString &boxName)
{
    try {
        open();
        importLegacyFile(boxName);
        LoadedBox loaded;
        Statement select(m_db, "SELECT key, value FROM box_entries WHERE box = ?1");
        select.bind(1, boxName);
        while (select.step()) {
            QCborParserError parseError;
            const QByteArray bytes = select.blob(1);
            const QCborValue value = QCborValue::fromCbor(bytes, &parseError);
            // Each blob must hold exactly one CBOR value; leftover bytes count as corrupt.
            if (parseError.error != QCborError::NoError || parseError.offset != bytes.size())
                throw CorruptBoxValue{};
            // Decoded only as a check, so a bad value fails the open and not a later read.
            decodeBoxValue(value);
            loaded.entries.insert(select.text(0), value);
        }
        return loaded;
    } catch (const BoxFileUnreadable &unreadable) {
        // This message already names the box, so it is passed on without the prefix that a
        // StoreError gets below.
        return {{}, unreadable.message};
    } catch (const CorruptBoxValue &) {
        return {{}, QStringLiteral("La boite \"%1\" est corrompue (%2) : valeur illisible").arg(boxName, m_databasePath)};
    } catch (const StoreError &error) {
        return {{}, QStringLiteral("Impossible de lire la boite \"%1\" : %2").arg(boxName, error.message())};
    }
}

void SqliteBoxDatabase::importLegacyFile(const QString &boxName)
{
    Statement imported(m_db, "SELECT 1 FROM box_files_imported WHERE box = ?1");
    const bool alreadyImported = imported.bind(1, boxName).step();
    // Steps the query to its end, so that it holds no read open when the transaction below starts.
    imported.run();
    const QString filePath = legacyFilePath(boxName);
    if (!alreadyImported) {
        // A file that cannot be decoded makes the open fail and is left untouched.
        QCborMap entries;
        try {
            entries = readBoxFile(boxName, filePath);
        } catch (const StoreError &error) {
            // A separate type lets loadNow tell this from a database failure.
            throw BoxFileUnreadable{error.message()};
        }
        useSynchronousMode(Persistence::durable);
        // Rows and marker are committed together. If the program stops before the file is removed,
        // the next load finds the marker, skips the old content and only removes the file, so
        // newer rows are not overwritten.
        inTransaction([&] {
            putEntries(m_db, boxName, entries);
            Statement(m_db, "INSERT INTO box_files_imported (box) VALUES (?1)").bind(1, boxName).run();
        });
    }
    // Removed only once its entries are durably in the database.
    QFile::remove(filePath);
}

void SqliteBoxDatabase::saveNow(const BoxChange &change)
{
    open();
    useSynchronousMode(change.persistence);
    // Deletions come before puts. With rows a, b and c, a cleared change that puts d first deletes
    // all three and then inserts d, leaving d alone.
    inTransaction([&] {
        if (change.writeWhole || change.cleared)
            deleteEntries(m_db, change.boxName);
        if (change.writeWhole) {
            putEntries(m_db, change.boxName, change.whole);
            // Leaves only the lambda; inTransaction still commits.
            return;
        }
        Statement erase(m_db, "DELETE FROM box_entries WHERE box = ?1 AND key = ?2");
        for (const QString &key : change.removals)
            erase.bind(1, change.boxName).bind(2, key).run();
        putEntries(m_db, change.boxName, change.puts);
    });
}

void SqliteBoxDatabase::removeNow(const QString &boxName)
{
    open();
    useSynchronousMode(Persistence::durable);
    inTransaction([&] {
        deleteEntries(m_db, boxName);
        // Marks the box as imported even if it was never opened, so a file that cannot be removed
        // below does not bring its entries back.
        Statement(m_db, "INSERT OR IGNORE INTO box_files_imported (box) VALUES (?1)").bind(1, boxName).run();
    });
    QFile file(legacyFilePath(boxName));
    // A file that is already gone is fine. If removal fails, the rows are deleted all the same, as
    // their transaction is committed.
    if (file.exists() && !file.remove())
        throw StoreError(file.errorString());
}

} // namespace kvstore
