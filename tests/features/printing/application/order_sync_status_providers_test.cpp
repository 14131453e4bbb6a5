/*
 * Tests the print status shown for an order, computed from the most recent print jobs. The first
 * fixture pushes job lists by hand into an overridden stream and checks when a listener is called.
 * The second writes jobs as documents, lets the providers follow them through a device's
 * coordinator, and compares the outcome with statuses built from a fresh read. Both depend on the
 * window of kOrderSyncJobWindow jobs, and on a listener being attached before anything is checked.
 */
#include "features/printing/application/order_sync_status_providers.h"
#include "features/printing/application/print_coordinator_providers.h"
#include "tests/features/printing/jobs_support/print_jobs_fixture.h"
#include "support/run_task.h"

#include "core/session/session_providers.h"
#include "support/fake_clock.h"
#include "platform/state/provider_container.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

using printing::OrderSyncUiStatus;
using printing::PrintJob;
using printing::PrintJobStatus;

namespace {

// The id comes from the index alone, so repeating an index, even for another order, means the same
// job. The bar role is what makes the failure show up in failedBarCount.
PrintJob failedJob(const QString &orderId, int index)
{
    PrintJob job;
    job.printJobId = QStringLiteral("job%1").arg(index);
    job.orderId = orderId;
    job.status = PrintJobStatus::failed;
    job.payload.insert(QStringLiteral("role"), QStringLiteral("bar"));
    return job;
}

class OrderSyncStatusProviders : public ::testing::Test {
protected:
    OrderSyncStatusProviders()
    {
        container.overrideWithValue(core::clockProvider, std::make_shared<core::FakeClock>());
        container.overrideWith(printing::syncPrintJobsStreamProvider, [this](state::Ref &) {
            return state::Stream<QList<PrintJob>>([this](state::StreamSink<QList<PrintJob>> sink) {
                // The sink exists only once a listener has made the provider open its stream.
                // Nothing is registered with a store, so an empty registration is returned.
                jobsSink.emplace(sink);
                return docdb::ListenerRegistration();
            });
        });
    }

    // What the store's stream would deliver: the list cut to the window.
    void deliver(const QList<PrintJob> &jobs) { jobsSink->add(jobs.mid(0, printing::kOrderSyncJobWindow)); }

    // Empty until the stream is opened, and deliver() dereferences it unchecked, so a test must
    // listen first. Declared before the container, it is destroyed after it.
    std::optional<state::StreamSink<QList<PrintJob>>> jobsSink;
    state::ProviderContainer container;
};

TEST_F(OrderSyncStatusProviders, ListenersHearOnlyChangesOfTheirOrder)
{
    QList<OrderSyncUiStatus> heard;
    auto subscription = container.listen(printing::orderSyncStatusProvider(QStringLiteral("T1")),
                                         [&heard](const OrderSyncUiStatus &status) { heard.append(status); });
    ASSERT_TRUE(jobsSink);
    // Three deliveries, two notifications: T1 goes to one failure, the second list adds only a T2
    // job and leaves T1's status equal, and the third brings T1 to two.
    deliver({failedJob(QStringLiteral("T1"), 1)});
    deliver({failedJob(QStringLiteral("T1"), 1), failedJob(QStringLiteral("T2"), 2)});
    deliver({failedJob(QStringLiteral("T1"), 1), failedJob(QStringLiteral("T1"), 3)});
    ASSERT_EQ(heard.size(), 2);
    EXPECT_EQ(heard[0].failedBarCount, 1);
    EXPECT_EQ(heard[1].failedBarCount, 2);
}

// Runs the providers on stored jobs instead of a hand-fed stream. Jobs go in through the device's
// documents, and the statuses come back asynchronously, so tests wait on `latest` rather than
// reading it straight after a write.
class OrderSyncStatusWindow : public printingtest::PrintJobsFixture {
protected:
    // The statuses the providers give over the device's jobs, kept in `latest`.
    void watchStatuses(const printingtest::JobsDevice &device)
    {
        container.overrideWithValue(core::clockProvider, std::shared_ptr<const core::Clock>(m_clock));
        container.overrideWithValue(printing::printCoordinatorServiceProvider, device.coordinator);
        subscription.emplace(container.listen(
            printing::orderSyncStatusByOrderProvider,
            [this](const QMap<QString, OrderSyncUiStatus> &all) { latest = all; }, true));
    }

    state::ProviderContainer container;
    QMap<QString, OrderSyncUiStatus> latest;
    // Declared last so that it is destroyed first, while the container and the map its callback
    // writes to still exist.
    std::optional<state::Subscription> subscription;
};

TEST_F(OrderSyncStatusWindow, TheEightyFirstMostRecentJobCountsNowhere)
{
    const printingtest::JobsDevice device = makeDevice(QStringLiteral("A"));
    // Indexes 0 to 80 make 81 jobs, one more than the window holds. Job 0 gets the lowest change
    // time, so it is the one cut.
    for (int i = 0; i <= 80; ++i) {
        PrintJob job = failedJob(i == 0 ? QStringLiteral("old") : QStringLiteral("recent"), i);
        job.updatedAt = printing::Instant{now().micros + i};
        testsupport::runTask(device.documents->set(device.store->jobPath(job.printJobId), device.store->canonicalMap(job)));
    }
    watchStatuses(device);
    ASSERT_TRUE(printingtest::waitUntil([this] { return !latest.isEmpty(); }));
    EXPECT_EQ(latest.value(QStringLiteral("recent")).failedBarCount, 80);
    // The old job is a failed one, so its order would have an entry if the job were counted.
    EXPECT_FALSE(latest.contains(QStringLiteral("old")));
}

// Kept from the changes alone, the window answers what a read of every job answers, as jobs
// enter it, leave it, tie on their change time and disappear.
TEST_F(OrderSyncStatusWindow, AnswersAsAReadOfEveryJobAtEachChange)
{
    const printingtest::JobsDevice device = makeDevice(QStringLiteral("A"));
    // Statuses repeat every four jobs and orders every five, so the hundred jobs give each order
    // all four statuses.
    const std::array<PrintJobStatus, 4> statuses{PrintJobStatus::failed, PrintJobStatus::pending, PrintJobStatus::claimed,
                                                 PrintJobStatus::printed};
    const auto put = [&device](const PrintJob &job) {
        testsupport::runTask(device.documents->set(device.store->jobPath(job.printJobId), device.store->canonicalMap(job)));
    };
    QList<PrintJob> jobs;
    for (int i = 0; i < 100; ++i) {
        PrintJob job = failedJob(QStringLiteral("T%1").arg(i % 5), 100 + i);
        job.status = statuses[std::size_t(i % 4)];
        // Times run from now to now + 49. The window of 80 starts with jobs 20 and 21, which share
        // now + 10, so when one job enters, the tie between them decides which one leaves.
        job.updatedAt = printing::Instant{now().micros + i / 2}; // two jobs per change time
        jobs.append(job);
        put(job);
    }
    watchStatuses(device);
    // The reference answer: all jobs are read again and cut to the window. Taking the front of the
    // list relies on readJobs giving the most recent first.
    const auto everyJobRead = [&] {
        const QList<PrintJob> all = testsupport::runTask(device.store->readJobs());
        return printing::buildOrderSyncStatuses(all.mid(0, printing::kOrderSyncJobWindow), now());
    };
    ASSERT_TRUE(printingtest::waitUntil([&] { return !latest.isEmpty() && latest == everyJobRead(); }));

    // Above the highest starting time, now + 49, so a job given this time is sure to be in the
    // window.
    const qint64 newest = now().micros + 100;
    // The steps run in order on the same data, each starting from what the previous one left. The
    // last removes job150, which sits inside the window at now + 25, so an older job has to fill
    // its place.
    const std::vector<std::function<void()>> changes{
        // The oldest job changes last: it enters, the oldest of the window leaves.
        [&] { put(jobs[0].copyWith(printing::Instant{newest}, {.status = PrintJobStatus::failed})); },
        // A job of the window goes back in time, out of it.
        [&] {
            PrintJob job = jobs[96];
            job.updatedAt = printing::Instant{now().micros - 1};
            put(job);
        },
        // A new job with the newest time: the tie is broken by document id.
        [&] {
            PrintJob job = failedJob(QStringLiteral("T9"), 0);
            job.updatedAt = printing::Instant{newest};
            put(job);
        },
        [&] { testsupport::runTask(device.documents->remove(device.store->jobPath(QStringLiteral("job150")))); },
    };
    for (std::size_t step = 0; step < changes.size(); ++step) {
        const QMap<QString, OrderSyncUiStatus> before = latest;
        changes[step]();
        // Without this check, a step that alters no status would pass the wait below at once, with
        // `latest` untouched.
        ASSERT_NE(everyJobRead(), before) << "step " << step << " changes nothing";
        EXPECT_TRUE(printingtest::waitUntil([&] { return latest == everyJobRead(); })) << "step " << step;
    }
}

} // namespace
