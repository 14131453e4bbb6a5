/*
 * Exercises a store that keeps each box in a .cbor file of its own inside a temporary folder. The
 * durability tests change a box, let the store go out of scope, then open a second store on the
 * same folder, so the values they compare have come back from disk and not from memory. The
 * failure tests plant raw bytes or a folder at the box's path, or pass bad names and values, and
 * expect StoreError. Store and box operations return tasks; runTask drives each to its end, and an
 * error raised inside the task comes out of that call.
 */
#include "platform/kvstore/file_key_value_store.h"

#include "support/run_task.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using kvstore::Box;
using kvstore::FileKeyValueStore;
using kvstore::StoreError;
using testsupport::runTask;

namespace {

// GoogleTest builds a new fixture object for each test, so every test starts with its own empty
// folder, which QTemporaryDir deletes afterwards.
class FileKeyValueStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<Box> open(FileKeyValueStore &store, const QString &name)
    {
        return runTask(store.openBox(name));
    }

    // Plants a box file without going through the store. The path must match what boxFilePath
    // gives for the same name. The bytes are on disk when this returns, because the QFile
    // destructor flushes and closes.
    void writeRaw(const QString &boxName, const QByteArray &bytes)
    {
        QFile file(QDir(dir.path()).filePath(boxName + QStringLiteral(".cbor")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir dir;
};

TEST_F(FileKeyValueStoreTest, ValuesKeepTheirKindAcrossRestart)
{
    // A map that holds a list that holds a null, so the conversion has to recurse through both
    // container kinds.
    const QVariantMap nested{{QStringLiteral("id"), QStringLiteral("job-1")},
                             {QStringLiteral("attempts"), 2},
                             {QStringLiteral("lines"), QVariantList{QStringLiteral("a"), 1.5, QVariant::fromValue(nullptr)}}};
    // The numbers are chosen to expose a lossy conversion: 9007199254740993 is 2^53 + 1, which a
    // double would round to 9007199254740992, and 1.0 could come back as the integer 1.
    const QList<std::pair<QString, QVariant>> cases{
        {QStringLiteral("bool"), true},
        {QStringLiteral("int"), 42},
        {QStringLiteral("big"), Q_INT64_C(9007199254740993)},
        {QStringLiteral("double"), 1.0},
        {QStringLiteral("text"), QStringLiteral("Crème brûlée")},
        {QStringLiteral("list"), QVariantList{1, QStringLiteral("deux"), false}},
        {QStringLiteral("map"), nested},
    };
    {
        // The scope ends the first store and its box before the folder is opened again.
        FileKeyValueStore store(dir.path());
        auto box = open(store, QStringLiteral("printer_jobs_v1"));
        for (const auto &[key, value] : cases)
            runTask(box->put(key, value));
        runTask(box->put(QStringLiteral("null"), QVariant()));
    }
    FileKeyValueStore reopened(dir.path());
    auto box = open(reopened, QStringLiteral("printer_jobs_v1"));
    for (const auto &[key, value] : cases) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(box->get(key), value);
    }
    // QVariant equality compares numbers across types, so the loop above would accept an integer 1
    // for 1.0. Only the type check tells them apart.
    EXPECT_EQ(box->get(QStringLiteral("double")).metaType(), QMetaType::fromType<double>());
    // Compared as an integer, because a QVariant comparison involving a double would round both
    // sides to 2^53 and pass.
    EXPECT_EQ(box->get(QStringLiteral("big")).toLongLong(), Q_INT64_C(9007199254740993));
    EXPECT_TRUE(box->containsKey(QStringLiteral("null")));
    // A stored null counts as present: get returns the null and not the fallback, which is only
    // for a missing key such as the one below.
    EXPECT_TRUE(box->get(QStringLiteral("null"), QStringLiteral("absent")).isNull());
    EXPECT_FALSE(box->containsKey(QStringLiteral("missing")));
    EXPECT_EQ(box->get(QStringLiteral("missing"), 7), QVariant(7));
    // Keys come back sorted, not in the order they were put.
    EXPECT_EQ(box->keys(), (QStringList{"big", "bool", "double", "int", "list", "map", "null", "text"}));
}

TEST_F(FileKeyValueStoreTest, RemoveAndClearAreDurableAndSignalEachKey)
{
    {
        FileKeyValueStore store(dir.path());
        auto jobs = open(store, QStringLiteral("printer_jobs_v1"));
        auto filters = open(store, QStringLiteral("orders_page_filters_v1"));
        // The spy watches one box only, so the three changes made to filters below must not reach
        // it.
        QSignalSpy spy(jobs.get(), &Box::changed);
        runTask(jobs->put(QStringLiteral("a"), 1));
        runTask(jobs->put(QStringLiteral("b"), 2));
        runTask(jobs->put(QStringLiteral("c"), 3));
        runTask(jobs->remove(QStringLiteral("a")));
        runTask(filters->put(QStringLiteral("day"), QStringLiteral("2026-12-14")));
        runTask(filters->clear());
        runTask(filters->put(QStringLiteral("kept"), true));
        // Three puts and one remove make four signals. The remove is the last, at index 3, and its
        // first argument is the key.
        ASSERT_EQ(spy.count(), 4);
        EXPECT_EQ(spy.at(3).at(0).toString(), QStringLiteral("a"));
        runTask(jobs->clear());
        // Clear signals once for each key it drops. Here b and c were left, so 4 + 2 = 6.
        EXPECT_EQ(spy.count(), 6);
        // A write after the clear shows that the box stays usable and that the file ends up with z
        // alone.
        runTask(jobs->put(QStringLiteral("z"), 26));
    }
    FileKeyValueStore reopened(dir.path());
    EXPECT_EQ(open(reopened, QStringLiteral("printer_jobs_v1"))->toMap(), (QVariantMap{{"z", 26}}));
    EXPECT_EQ(open(reopened, QStringLiteral("orders_page_filters_v1"))->toMap(), (QVariantMap{{"kept", true}}));
}

TEST_F(FileKeyValueStoreTest, WritesStartedTogetherLandInCallOrder)
{
    {
        FileKeyValueStore store(dir.path());
        auto box = open(store, QStringLiteral("room_order_meta_v1"));
        // The tasks are kept and not awaited one by one, so that many writes to one key are
        // outstanding together.
        std::vector<QCoro::Task<void>> writes;
        for (int i = 1; i <= 40; ++i)
            writes.push_back(box->put(QStringLiteral("counter"), i));
        // Memory already holds the last value before any of the writes has been awaited.
        EXPECT_EQ(box->get(QStringLiteral("counter")), QVariant(40));
        for (auto &write : writes)
            runTask(std::move(write));
    }
    FileKeyValueStore reopened(dir.path());
    // If an older write could land last, the file would hold a smaller number, such as 39.
    EXPECT_EQ(open(reopened, QStringLiteral("room_order_meta_v1"))->get(QStringLiteral("counter")), QVariant(40));
}

TEST_F(FileKeyValueStoreTest, OpeningTwiceYieldsTheSameBox)
{
    FileKeyValueStore store(dir.path());
    auto first = open(store, QStringLiteral("user_device_identity_v1"));
    runTask(first->put(QStringLiteral("device_id"), QStringLiteral("x")));
    auto second = open(store, QStringLiteral("user_device_identity_v1"));
    // One shared object matters because two boxes over the same file would each hold their own
    // entries and overwrite the other's.
    EXPECT_EQ(first.get(), second.get());
}

TEST_F(FileKeyValueStoreTest, BoxNamesCannotLeaveTheFolder)
{
    FileKeyValueStore store(dir.path());
    // Covers the empty name, both kinds of separator, a dot, a non-ASCII letter, a space and an
    // absolute path.
    for (const QString name : {"", "../escape", "a/b", "a\\b", "box.json", "é", "with space", "/etc/passwd"}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_THROW(open(store, name), StoreError);
    }
    for (const QString name : {"user_device_identity_v1", "A-b_9"})
        EXPECT_NO_THROW(runTask(open(store, name)->put(QStringLiteral("k"), 1)));
    // The exact listing also shows that the refused names left nothing in the folder and that no
    // temporary file stays behind after a write.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
              (QStringList{"A-b_9.cbor", "user_device_identity_v1.cbor"}));
}

TEST_F(FileKeyValueStoreTest, CorruptBoxIsReportedAndLeftUntouched)
{
    QCborArray notAMap{1, 2};
    QCborMap bytesValue{{QStringLiteral("k"), QCborValue(QByteArray("raw"))}};
    // Four kinds of damage: bytes that are not CBOR, a map cut short, valid CBOR whose top level
    // is an array, and a map holding a byte string, a kind the store does not accept. The garbage
    // needs an explicit length because it contains a zero byte. The cut keeps 6 bytes: map header,
    // two for the key, the text header and two of its nine characters.
    const QList<std::pair<QString, QByteArray>> cases{
        {QStringLiteral("garbage"), QByteArray("\xff\x00not cbor", 10)},
        {QStringLiteral("truncated"), QCborValue(QCborMap{{QStringLiteral("k"), QStringLiteral("long text")}}).toCbor().left(6)},
        {QStringLiteral("not_a_map"), QCborValue(notAMap).toCbor()},
        {QStringLiteral("unknown_kind"), QCborValue(bytesValue).toCbor()},
    };
    FileKeyValueStore store(dir.path());
    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name.toStdString());
        writeRaw(name, bytes);
        // Caught by hand and not with EXPECT_THROW, because the message must also name the box in
        // quotes.
        try {
            open(store, name);
            ADD_FAILURE() << "a corrupt box opened";
        } catch (const StoreError &error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("\"%1\"").arg(name)));
        }
        // A failed open must neither rewrite nor remove the file, so the user's data can still be
        // recovered from it.
        QFile file(store.boxFilePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), bytes);
    }
    // Damaged neighbours do not keep the same store from opening another box.
    EXPECT_NO_THROW(open(store, QStringLiteral("healthy")));
}

TEST_F(FileKeyValueStoreTest, FailedWriteIsReported)
{
    FileKeyValueStore store(dir.path());
    // Opened while the path is still free, so the failure falls on the write and not on the open.
    auto box = open(store, QStringLiteral("printer_jobs_v1"));
    // A folder in place of the box file makes the replacement fail.
    ASSERT_TRUE(QDir().mkpath(store.boxFilePath(QStringLiteral("printer_jobs_v1"))));
    EXPECT_THROW(runTask(box->put(QStringLiteral("job"), 1)), StoreError);
}

TEST_F(FileKeyValueStoreTest, UnsupportedValueIsRefusedWithoutChange)
{
    FileKeyValueStore store(dir.path());
    auto box = open(store, QStringLiteral("printer_jobs_v1"));
    EXPECT_THROW(runTask(box->put(QStringLiteral("when"), QDateTime::currentDateTime())), StoreError);
    // The check descends into containers: the list itself is allowed, the byte array inside it is
    // not.
    EXPECT_THROW(runTask(box->put(QStringLiteral("nested"), QVariantList{QByteArray("raw")})), StoreError);
    // A refused value must not stay in memory either, where it would look stored until the next
    // restart.
    EXPECT_TRUE(box->keys().isEmpty());
}

TEST_F(FileKeyValueStoreTest, BoxFilesAreReadableByTheOwnerOnly)
{
    FileKeyValueStore store(dir.path());
    runTask(open(store, QStringLiteral("auth_session_v1"))->put(QStringLiteral("uid"), QStringLiteral("u")));
    // The mask leaves out the owner's read and write bits, so the test demands only that none of
    // the masked bits is set.
    EXPECT_EQ(QFile(store.boxFilePath(QStringLiteral("auth_session_v1"))).permissions()
                  & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
                     | QFileDevice::ExeOwner),
              QFileDevice::Permissions());
}

TEST_F(FileKeyValueStoreTest, PutAllWritesEveryEntryOnceAndRefusesABadValueWhole)
{
    const QVariantMap filters{{QStringLiteral("filter"), QStringLiteral("takeaway")},
                              {QStringLiteral("query"), QStringLiteral(" pizza ")},
                              {QStringLiteral("minAmount"), QStringLiteral("10")}};
    {
        FileKeyValueStore store(dir.path());
        auto box = open(store, QStringLiteral("orders_page_filters_v1"));
        runTask(box->put(QStringLiteral("query"), QStringLiteral("old")));
        // Attached after the first put, so that only the signals of putAll are counted, one for
        // each of the three entries.
        QSignalSpy changes(box.get(), &Box::changed);
        runTask(box->putAll(filters));
        EXPECT_EQ(changes.count(), 3);
        // QVariantMap iterates in key order, so the valid "filter" comes before the bad "when".
        // Storing entries one at a time would already have changed it to "room" when the error
        // came.
        EXPECT_THROW(runTask(box->putAll({{QStringLiteral("filter"), QStringLiteral("room")},
                                          {QStringLiteral("when"), QDateTime::currentDateTime()}})),
                     StoreError);
        EXPECT_EQ(box->get(QStringLiteral("filter")), QStringLiteral("takeaway"));
    }
    FileKeyValueStore reopened(dir.path());
    EXPECT_EQ(open(reopened, QStringLiteral("orders_page_filters_v1"))->toMap(), filters);
}

TEST_F(FileKeyValueStoreTest, DeletedBoxIsClosedGoneFromDiskAndReopensEmpty)
{
    FileKeyValueStore store(dir.path());
    const QString name = QStringLiteral("orders_page_filters_v1");
    auto box = open(store, name);
    // A write still queued when the box is deleted must not bring the file back.
    auto pendingWrite = box->put(QStringLiteral("filter"), QStringLiteral("paid"));
    // The put above has been started but not awaited. Its task must still finish without an error
    // after the deletion.
    runTask(store.deleteBox(name));
    runTask(std::move(pendingWrite));
    EXPECT_FALSE(QFile::exists(store.boxFilePath(name)));
    // The old handle is closed for good: a later put throws, and it does not create the file
    // again.
    EXPECT_THROW(runTask(box->put(QStringLiteral("filter"), QStringLiteral("room"))), StoreError);
    EXPECT_FALSE(QFile::exists(store.boxFilePath(name)));

    auto fresh = open(store, name);
    // The old box is still held here, so the new one cannot happen to reuse its address.
    EXPECT_NE(fresh, box);
    EXPECT_TRUE(fresh->keys().isEmpty());
    // Deleting a box that has no file is not an error, but the name is checked as it is on open.
    EXPECT_NO_THROW(runTask(store.deleteBox(QStringLiteral("never_opened"))));
    EXPECT_THROW(runTask(store.deleteBox(QStringLiteral("../escape"))), StoreError);
}

TEST_F(FileKeyValueStoreTest, CorruptBoxCanBeDeletedWithoutOpeningIt)
{
    const QString name = QStringLiteral("orders_page_filters_v1");
    writeRaw(name, QByteArray("\xff\x00garbage", 9));
    FileKeyValueStore store(dir.path());
    EXPECT_THROW(open(store, name), StoreError);
    // Deletion does not need to parse the file, which makes it the way out for a box that can no
    // longer be opened.
    runTask(store.deleteBox(name));
    EXPECT_TRUE(open(store, name)->keys().isEmpty());
}

} // namespace
