/*
 * Exercises the store that keeps all boxes of a folder as rows of one SQLite database. It checks
 * durability by reopening the folder with a second store, and checks what was really committed by
 * counting rows over a separate connection. FileKeyValueStore appears as the producer of older box
 * files, which the SQLite store takes in when the box of that name is opened. Errors surface as
 * StoreError from runTask, as they do for the file store.
 */
#include "platform/kvstore/file_key_value_store.h"
#include "platform/kvstore/sqlite_key_value_store.h"

#include "support/run_task.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

using kvstore::Box;
using kvstore::FileKeyValueStore;
using kvstore::Persistence;
using kvstore::SqliteKeyValueStore;
using kvstore::StoreError;
using testsupport::runTask;

namespace {

const QString kJobs = QStringLiteral("printer_jobs_v1");
const QString kFilters = QStringLiteral("orders_page_filters_v1");

// Each test gets a fresh folder, and with it a fresh database.
class SqliteKeyValueStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<Box> open(SqliteKeyValueStore &store, const QString &name) { return runTask(store.openBox(name)); }

    // The rows of a box as they are in the database file, read by a second connection.
    int storedRows(const QString &box)
    {
        sqlite3 *db = nullptr;
        // The temporary store serves only to work out the path. The connection is read-only, so
        // counting cannot alter what is being checked.
        sqlite3_open_v2(QFile::encodeName(SqliteKeyValueStore(dir.path()).databasePath()).constData(), &db,
                        SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM box_entries WHERE box = ?1", -1, &stmt, nullptr);
        const QByteArray name = box.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy of the name, so the binding does not
        // depend on the byte array's lifetime.
        sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        // A failure at any of the steps above also ends here as -1, which cannot be mistaken for
        // an empty box.
        const int rows = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
        // The statement goes first, since sqlite3_close refuses to close a connection that still
        // has one.
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return rows;
    }

    QTemporaryDir dir;
};

TEST_F(SqliteKeyValueStoreTest, EveryKindOfChangeIsThereAfterRestart)
{
    const QVariantMap nested{{QStringLiteral("attempts"), 2},
                             {QStringLiteral("lines"), QVariantList{QStringLiteral("a"), 1.5, QVariant::fromValue(nullptr)}}};
    {
        SqliteKeyValueStore store(dir.path());
        auto jobs = open(store, kJobs);
        auto filters = open(store, kFilters);
        QSignalSpy spy(jobs.get(), &Box::changed);
        runTask(jobs->put(QStringLiteral("job-1"), nested));
        runTask(jobs->putAll({{QStringLiteral("double"), 1.0}, {QStringLiteral("big"), Q_INT64_C(9007199254740993)}}));
        runTask(jobs->put(QStringLiteral("gone"), QStringLiteral("Crème brûlée")));
        // One call that both stores and removes, so it signals once for each of its two keys.
        runTask(jobs->write({{QStringLiteral("marker"), QStringLiteral("x")}}, {QStringLiteral("gone")},
                            Persistence::survivesProcessCrash));
        // One for the first put, two for putAll, one for the next put and two for write: 1 + 2 + 1
        // + 2 = 6. The other box adds nothing.
        EXPECT_EQ(spy.count(), 6);
        runTask(filters->put(QStringLiteral("day"), QStringLiteral("2026-12-14")));
        runTask(filters->clear());
        runTask(filters->put(QStringLiteral("kept"), true));
    }
    SqliteKeyValueStore reopened(dir.path());
    auto jobs = open(reopened, kJobs);
    EXPECT_EQ(jobs->toMap(), (QVariantMap{{QStringLiteral("job-1"), nested},
                                          {QStringLiteral("double"), 1.0},
                                          {QStringLiteral("big"), Q_INT64_C(9007199254740993)},
                                          {QStringLiteral("marker"), QStringLiteral("x")}}));
    // Checked apart from the map comparison, which would accept an integer 1 as equal to 1.0.
    EXPECT_EQ(jobs->get(QStringLiteral("double")).metaType(), QMetaType::fromType<double>());
    // One field of an entry, read as the whole entry would give it.
    EXPECT_EQ(jobs->getField(QStringLiteral("job-1"), QStringLiteral("lines")), nested.value(QStringLiteral("lines")));
    // The 2 was put as an int and comes back as a 64-bit integer. Callers must not rely on the
    // narrower type.
    EXPECT_EQ(jobs->getField(QStringLiteral("job-1"), QStringLiteral("attempts")).metaType(), QMetaType::fromType<qlonglong>());
    // Three different misses give the same invalid value: a field the entry lacks, an entry that
    // is text and not a map, and an entry that does not exist.
    EXPECT_FALSE(jobs->getField(QStringLiteral("job-1"), QStringLiteral("absent")).isValid());
    EXPECT_FALSE(jobs->getField(QStringLiteral("marker"), QStringLiteral("attempts")).isValid());
    EXPECT_FALSE(jobs->getField(QStringLiteral("absent"), QStringLiteral("attempts")).isValid());
    EXPECT_EQ(open(reopened, kFilters)->toMap(), (QVariantMap{{QStringLiteral("kept"), true}}));
    // job-1, double, big and marker each have a row; the removed key has none left.
    EXPECT_EQ(storedRows(kJobs), 4);
}

TEST_F(SqliteKeyValueStoreTest, BoxFileOfAnEarlierVersionIsImportedOnceThenRemoved)
{
    const QVariantMap entries{{QStringLiteral("job-1"), QVariantMap{{QStringLiteral("status"), QStringLiteral("sent")}}},
                              {QStringLiteral("sent_unconfirmed_job::job-2"), QStringLiteral("2026-12-14T12:00:00.000")}};
    {
        FileKeyValueStore old(dir.path());
        // The inner runTask opens the box and the outer one waits for its write, so the file is
        // complete before the SQLite store looks for it.
        runTask(runTask(old.openBox(kJobs))->putAll(entries));
    }
    {
        SqliteKeyValueStore store(dir.path());
        auto jobs = open(store, kJobs);
        EXPECT_EQ(jobs->toMap(), entries);
        EXPECT_FALSE(QFile::exists(store.legacyBoxFilePath(kJobs)));
        // Makes the database differ from the old file, so that a second import would be visible.
        runTask(jobs->remove(QStringLiteral("job-1")));
    }
    // A file that shows up again is not imported twice over what the database holds.
    {
        FileKeyValueStore old(dir.path());
        runTask(runTask(old.openBox(kJobs))->putAll(entries));
    }
    SqliteKeyValueStore reopened(dir.path());
    // The file that came back holds job-1 again. Its absence here shows that the new store, which
    // shares no memory with the first, kept to the database.
    EXPECT_EQ(open(reopened, kJobs)->keys(), QStringList{QStringLiteral("sent_unconfirmed_job::job-2")});
}

TEST_F(SqliteKeyValueStoreTest, UnreadableBoxFileFailsTheOpenAndIsLeftUntouched)
{
    SqliteKeyValueStore store(dir.path());
    const QByteArray garbage("\xff\x00garbage", 9);
    {
        // The scope closes the file, so its bytes are on disk before the open tries to read them.
        QFile file(store.legacyBoxFilePath(kFilters));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    EXPECT_THROW(open(store, kFilters), StoreError);
    QFile file(store.legacyBoxFilePath(kFilters));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), garbage);
    // The unreadable file blocks only its own box.
    EXPECT_NO_THROW(open(store, kJobs));
    // Deleting has to remove the old file as well, otherwise the next open would fail on it again.
    runTask(store.deleteBox(kFilters));
    EXPECT_TRUE(open(store, kFilters)->keys().isEmpty());
}

TEST_F(SqliteKeyValueStoreTest, DeletedBoxIsClosedAndItsQueuedWriteDoesNotComeBack)
{
    SqliteKeyValueStore store(dir.path());
    auto box = open(store, kFilters);
    auto pendingWrite = box->put(QStringLiteral("filter"), QStringLiteral("paid"));
    // The put has been started but not awaited. It must end quietly and leave no row, which the
    // separate connection confirms.
    runTask(store.deleteBox(kFilters));
    runTask(std::move(pendingWrite));
    EXPECT_EQ(storedRows(kFilters), 0);
    EXPECT_THROW(runTask(box->put(QStringLiteral("filter"), QStringLiteral("room"))), StoreError);
    auto fresh = open(store, kFilters);
    // The closed box is still held, so a different pointer proves that a new object was made.
    EXPECT_NE(fresh, box);
    EXPECT_TRUE(fresh->keys().isEmpty());
    EXPECT_THROW(runTask(store.deleteBox(QStringLiteral("../escape"))), StoreError);
    EXPECT_THROW(open(store, QStringLiteral("a/b")), StoreError);
}

TEST_F(SqliteKeyValueStoreTest, DatabaseIsReadableByTheOwnerOnly)
{
    SqliteKeyValueStore store(dir.path());
    runTask(open(store, QStringLiteral("auth_session_v1"))->put(QStringLiteral("uid"), QStringLiteral("u")));
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
        | QFileDevice::WriteOther | QFileDevice::ExeOwner;
    // The write-ahead log holds recently committed pages, so it needs the same protection as the
    // database, for which the suffix is empty. The store must still be open here, since SQLite
    // normally removes the log when the last connection closes.
    for (const QString &suffix : {QString(), QStringLiteral("-wal")}) {
        SCOPED_TRACE(suffix.toStdString());
        // A file that does not exist reports no permissions at all and would pass the next check.
        ASSERT_TRUE(QFile::exists(store.databasePath() + suffix));
        EXPECT_EQ(QFile(store.databasePath() + suffix).permissions() & others, QFileDevice::Permissions());
    }
}

} // namespace
