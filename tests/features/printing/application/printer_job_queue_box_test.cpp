// The print queue's box: opened again, it reads its own index instead of its entries, a box an
// earlier version wrote or changed is indexed from its entries, and a table's entries are read
// without decoding the others.
#include "features/printing/application/printer_job_queue_box.h"

#include "features/printing/domain/print_time.h"
#include "platform/kvstore/sqlite_key_value_store.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using printing::Instant;
using printing::PrinterJobQueueBox;
using testsupport::runTask;

namespace {

constexpr qint64 kHour = printing::kMicrosPerHour;

// Forwards to a box and counts the reads of its values, the index's own aside.
class ReadCountingBox final : public kvstore::Box {
public:
    explicit ReadCountingBox(std::shared_ptr<kvstore::Box> inner) : m_inner(std::move(inner))
    {
        connect(m_inner.get(), &kvstore::Box::changed, this, &kvstore::Box::changed);
    }

    int reads = 0;

    QString name() const override { return m_inner->name(); }
    bool containsKey(const QString &key) const override { return m_inner->containsKey(key); }
    QVariant get(const QString &key, const QVariant &defaultValue = {}) const override
    {
        count(key);
        return m_inner->get(key, defaultValue);
    }
    QVariant getField(const QString &key, const QString &field) const override
    {
        count(key);
        return m_inner->getField(key, field);
    }
    QStringList keys() const override { return m_inner->keys(); }
    void forEachKey(const std::function<void(const QString &)> &visit) const override { m_inner->forEachKey(visit); }
    QVariantMap toMap() const override
    {
        ++const_cast<ReadCountingBox *>(this)->reads;
        return m_inner->toMap();
    }
    QCoro::Task<void> put(QString key, QVariant value) override { return m_inner->put(key, value); }
    QCoro::Task<void> putAll(QVariantMap entries) override { return m_inner->putAll(entries); }
    QCoro::Task<void> remove(QString key) override { return m_inner->remove(key); }
    QCoro::Task<void> write(QVariantMap puts, QStringList removals, kvstore::Persistence persistence) override
    {
        return m_inner->write(puts, removals, persistence);
    }
    QCoro::Task<void> clear() override { return m_inner->clear(); }

private:
    void count(const QString &key) const
    {
        if (key != PrinterJobQueueBox::indexKey)
            ++const_cast<ReadCountingBox *>(this)->reads;
    }

    std::shared_ptr<kvstore::Box> m_inner;
};

class PrinterJobQueueBoxTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The device's data folder.
    QString folder = dir.path();
    std::shared_ptr<core::FakeClock> clock = std::make_shared<core::FakeClock>();

    Instant now() const { return Instant{clock->nowMicros()}; }
    Instant hoursAgo(double hours) const { return Instant{clock->nowMicros() - qint64(hours * double(kHour))}; }

    static QVariantMap entry(const QString &id, const QString &status, Instant updatedAt)
    {
        return {{QStringLiteral("id"), id},
                {QStringLiteral("printJobId"), id},
                {QStringLiteral("status"), status},
                {QStringLiteral("createdAt"), printing::toLocalIsoText(updatedAt)},
                {QStringLiteral("updatedAt"), printing::toLocalIsoText(updatedAt)}};
    }

    // The device's box as a program opens it, from its folder.
    std::shared_ptr<kvstore::Box> reopenStoredBox()
    {
        kvstore::SqliteKeyValueStore store(folder);
        return runTask(store.openBox(PrinterJobQueueBox::name));
    }

    // Two days of tickets as this version leaves them: sent entries with their reconciled
    // markers, and two tickets waiting.
    void writeTwoDaysThroughTheQueueBox(int sent)
    {
        PrinterJobQueueBox box(clock);
        box.open(reopenStoredBox());
        for (int n = 0; n < sent; ++n) {
            const QString id = QStringLiteral("sent-%1").arg(n, 4, 10, QLatin1Char('0'));
            runTask(box.write({{id, entry(id, QStringLiteral("sent"), hoursAgo(40.0 * n / sent))},
                               {PrinterJobQueueBox::reconciledPrefix + id, printing::toLocalIsoText(hoursAgo(40.0 * n / sent))}},
                              {}, kvstore::Persistence::survivesProcessCrash));
        }
        for (const QString &id : {QStringLiteral("waiting-a"), QStringLiteral("waiting-b")})
            runTask(box.put(id, entry(id, QStringLiteral("pending"), hoursAgo(0.1))));
    }

    static QSet<QString> unsent(const PrinterJobQueueBox &box) { return box.unsentKeys(); }
};

TEST_F(PrinterJobQueueBoxTest, OpenedAgainItReadsTheWaitingEntriesOnlyAndPrunesWithoutReadingUntilOneIsDue)
{
    writeTwoDaysThroughTheQueueBox(400);
    auto counted = std::make_shared<ReadCountingBox>(reopenStoredBox());
    PrinterJobQueueBox box(clock);

    box.open(counted);
    EXPECT_EQ(unsent(box), (QSet<QString>{QStringLiteral("waiting-a"), QStringLiteral("waiting-b")}));
    // Each waiting entry's status, none of the 400 sent ones nor their markers.
    EXPECT_LE(counted->reads, 2);
    EXPECT_TRUE(box.expiredKeys(now()).isEmpty());
    EXPECT_LE(counted->reads, 2);

    // Nine hours later the oldest sent entries are past their 48 hours: found, and only they.
    clock->advance(std::chrono::hours(9));
    const QStringList expired = box.expiredKeys(now());
    EXPECT_EQ(expired.size(), 10);
    EXPECT_TRUE(expired.contains(QStringLiteral("sent-0390")));
    EXPECT_TRUE(expired.contains(QStringLiteral("sent-0399")));
    runTask(box.write({}, expired, kvstore::Persistence::survivesProcessCrash));

    // Whatever is left is younger than what was removed: nothing is read until it is due.
    counted->reads = 0;
    EXPECT_TRUE(box.expiredKeys(now()).isEmpty());
    EXPECT_EQ(counted->reads, 0);
    box.close();
    PrinterJobQueueBox again(clock);
    auto countedAgain = std::make_shared<ReadCountingBox>(reopenStoredBox());
    again.open(countedAgain);
    EXPECT_TRUE(again.expiredKeys(now()).isEmpty());
    EXPECT_LE(countedAgain->reads, 2);
    EXPECT_EQ(unsent(again).size(), 2);
}

// What an earlier version, which knows no index, may have left: the box is indexed from its
// entries whenever its index does not describe it.
TEST_F(PrinterJobQueueBoxTest, ABoxAnEarlierVersionWroteOrChangedIsIndexedFromItsEntries)
{
    struct Case {
        const char *name;
        // Written into the stored box by the earlier version (nullopt: removed).
        std::function<QList<std::pair<QString, std::optional<QVariant>>>()> earlier;
        QSet<QString> waiting;
        QStringList expired;
        // The job read from the store as still to print, as a start's read of them tells the box.
        QString readAsLive;
    };
    const QList<Case> cases{
        {"no index: a box of an earlier version",
         [this] {
             return QList<std::pair<QString, std::optional<QVariant>>>{
                 {PrinterJobQueueBox::indexKey, std::nullopt},
                 {QStringLiteral("old-sent"), entry(QStringLiteral("old-sent"), QStringLiteral("sent"), hoursAgo(50))},
                 {PrinterJobQueueBox::reconciledPrefix + QStringLiteral("old-sent"),
                  printing::toLocalIsoText(hoursAgo(15 * 24))}};
         },
         {QStringLiteral("waiting-a"), QStringLiteral("waiting-b")},
         {QStringLiteral("old-sent"), PrinterJobQueueBox::reconciledPrefix + QStringLiteral("old-sent")},
         {}},
        {"a waiting ticket added",
         [this] {
             return QList<std::pair<QString, std::optional<QVariant>>>{
                 {QStringLiteral("new-waiting"), entry(QStringLiteral("new-waiting"), QStringLiteral("failed"), now())}};
         },
         {QStringLiteral("waiting-a"), QStringLiteral("waiting-b"), QStringLiteral("new-waiting")},
         {},
         {}},
        {"as many keys, one waiting ticket for a sent one",
         [this] {
             return QList<std::pair<QString, std::optional<QVariant>>>{
                 {QStringLiteral("sent-0003"), std::nullopt},
                 {QStringLiteral("other-waiting"), entry(QStringLiteral("other-waiting"), QStringLiteral("pending"), now())}};
         },
         {QStringLiteral("waiting-a"), QStringLiteral("waiting-b"), QStringLiteral("other-waiting")},
         {},
         {}},
        {"a waiting ticket sent in place two days ago",
         [this] {
             return QList<std::pair<QString, std::optional<QVariant>>>{
                 {QStringLiteral("waiting-a"), entry(QStringLiteral("waiting-a"), QStringLiteral("sent"), hoursAgo(49))}};
         },
         {QStringLiteral("waiting-b")},
         {QStringLiteral("waiting-a")},
         {}},
        {"a sent ticket waiting again in place, still to print in the store",
         [this] {
             return QList<std::pair<QString, std::optional<QVariant>>>{
                 {QStringLiteral("sent-0005"), entry(QStringLiteral("sent-0005"), QStringLiteral("pending"), now())}};
         },
         {QStringLiteral("waiting-a"), QStringLiteral("waiting-b"), QStringLiteral("sent-0005")},
         {},
         QStringLiteral("sent-0005")},
    };
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases.at(i);
        SCOPED_TRACE(c.name);
        folder = dir.filePath(QString::number(i));
        writeTwoDaysThroughTheQueueBox(20);
        {
            // The earlier version's writes go to the box as they are, its index untouched.
            const std::shared_ptr<kvstore::Box> stored = reopenStoredBox();
            QVariantMap puts;
            QStringList removals;
            for (const auto &[key, value] : c.earlier()) {
                if (value)
                    puts.insert(key, *value);
                else
                    removals.append(key);
            }
            runTask(stored->write(puts, removals, kvstore::Persistence::durable));
        }
        PrinterJobQueueBox box(clock);
        box.open(reopenStoredBox());
        if (!c.readAsLive.isEmpty())
            box.recheck(c.readAsLive);
        EXPECT_EQ(unsent(box), c.waiting);
        QStringList expired = box.expiredKeys(now());
        expired.sort();
        QStringList wanted = c.expired;
        wanted.sort();
        EXPECT_EQ(expired, wanted);
        runTask(box.write({}, expired, kvstore::Persistence::survivesProcessCrash));
        // Its next write leaves an index that describes the box again.
        PrinterJobQueueBox again(clock);
        auto counted = std::make_shared<ReadCountingBox>(reopenStoredBox());
        again.open(counted);
        EXPECT_EQ(unsent(again), c.waiting);
        EXPECT_LE(counted->reads, c.waiting.size());
    }
}

// A table's page reads its own tickets among two days of the restaurant's, through every way
// the box changes: its own writes, another writer's, a ticket moved to the table it joined.
TEST_F(PrinterJobQueueBoxTest, ATablesEntriesAreReadWithoutDecodingTheOthersAndFollowEveryChange)
{
    auto tableEntry = [this](const QString &id, const QString &table, const QString &status, double hours) {
        QVariantMap value = entry(id, status, hoursAgo(hours));
        value.insert(QStringLiteral("tableId"), table);
        return value;
    };
    {
        PrinterJobQueueBox writing(clock);
        writing.open(reopenStoredBox());
        QVariantMap puts;
        for (int n = 0; n < 300; ++n) {
            const QString id = QStringLiteral("job-%1").arg(n, 3, 10, QLatin1Char('0'));
            puts.insert(id, tableEntry(id, QStringLiteral("T%1").arg(n % 30), QStringLiteral("sent"), 40.0 * n / 300));
        }
        runTask(writing.write(puts, {}, kvstore::Persistence::survivesProcessCrash));
    }
    const std::shared_ptr<kvstore::Box> stored = reopenStoredBox();
    PrinterJobQueueBox box(clock);
    box.open(stored);
    // What the whole list shows of the table, in its order.
    auto fromWholeList = [&box](const QString &table) {
        QStringList ids;
        for (const printing::PrinterQueuedJob &job : box.snapshot())
            if (job.tableId == table)
                ids.append(job.id);
        return ids;
    };
    auto ofTable = [&box](const QString &table) {
        QStringList ids;
        for (const printing::PrinterQueuedJob &job : box.snapshotOfTable(table))
            ids.append(job.id);
        return ids;
    };

    EXPECT_EQ(ofTable(QStringLiteral("T7")).size(), 10);
    EXPECT_EQ(box.decodedKeys(), 10);
    EXPECT_TRUE(ofTable(QStringLiteral("T99")).isEmpty());
    EXPECT_TRUE(ofTable(QString()).isEmpty());

    // Its own writes: a ticket of the table waiting, one moved to the table it joined, one removed.
    runTask(box.put(QStringLiteral("job-new"), tableEntry(QStringLiteral("job-new"), QStringLiteral("T7"),
                                                           QStringLiteral("pending"), 0)));
    runTask(box.put(QStringLiteral("job-008"), tableEntry(QStringLiteral("job-008"), QStringLiteral("T7"),
                                                           QStringLiteral("sent"), 0.5)));
    runTask(box.removeKey(QStringLiteral("job-037")));
    // Another writer's: a ticket of the table moved away, a marker beside it.
    runTask(stored->write({{QStringLiteral("job-067"), tableEntry(QStringLiteral("job-067"), QStringLiteral("T8"),
                                                                  QStringLiteral("sent"), 1)},
                           {PrinterJobQueueBox::reconciledPrefix + QStringLiteral("job-097"),
                            printing::toLocalIsoText(now())}},
                          {}, kvstore::Persistence::durable));
    for (const QString &table : {QStringLiteral("T7"), QStringLiteral("T8")}) {
        SCOPED_TRACE(table.toStdString());
        EXPECT_EQ(ofTable(table), fromWholeList(table));
    }
    EXPECT_EQ(ofTable(QStringLiteral("T7")).first(), QStringLiteral("job-new"));
    EXPECT_TRUE(ofTable(QStringLiteral("T7")).contains(QStringLiteral("job-008")));
    EXPECT_FALSE(ofTable(QStringLiteral("T7")).contains(QStringLiteral("job-067")));
    EXPECT_TRUE(box.isOfTable(QStringLiteral("job-067"), QStringLiteral("T8")));
    EXPECT_FALSE(box.isOfTable(QStringLiteral("job-037"), QStringLiteral("T7")));
}

} // namespace
