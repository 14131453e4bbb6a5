#include "features/printing/application/order_sync_status_providers.h"
#include "features/printing/application/print_coordinator_providers.h"
#include "tests/features/printing/jobs_support/print_jobs_fixture.h"
#include "support/run_task.h"

#include "core/session/session_providers.h"
#include "core/time/fake_clock.h"
#include "platform/state/provider_container.h"

#include <gtest/gtest.h>

using printing::OrderSyncUiStatus;
using printing::PrintJob;
using printing::PrintJobStatus;

namespace {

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
                jobsSink.emplace(sink);
                return docdb::ListenerRegistration();
            });
        });
    }

    // What the store's stream would deliver: the list cut to the window.
    void deliver(const QList<PrintJob> &jobs) { jobsSink->add(jobs.mid(0, printing::kOrderSyncJobWindow)); }

    std::optional<state::StreamSink<QList<PrintJob>>> jobsSink;
    state::ProviderContainer container;
};

TEST_F(OrderSyncStatusProviders, ListenersHearOnlyChangesOfTheirOrder)
{
    QList<OrderSyncUiStatus> heard;
    auto subscription = container.listen(printing::orderSyncStatusProvider(QStringLiteral("T1")),
                                         [&heard](const OrderSyncUiStatus &status) { heard.append(status); });
    ASSERT_TRUE(jobsSink);
    deliver({failedJob(QStringLiteral("T1"), 1)});
    deliver({failedJob(QStringLiteral("T1"), 1), failedJob(QStringLiteral("T2"), 2)});
    deliver({failedJob(QStringLiteral("T1"), 1), failedJob(QStringLiteral("T1"), 3)});
    ASSERT_EQ(heard.size(), 2);
    EXPECT_EQ(heard[0].failedBarCount, 1);
    EXPECT_EQ(heard[1].failedBarCount, 2);
}

class OrderSyncStatusWindow : public printingtest::PrintJobsFixture {};

TEST_F(OrderSyncStatusWindow, TheEightyFirstMostRecentJobCountsNowhere)
{
    const printingtest::JobsDevice device = makeDevice(QStringLiteral("A"));
    for (int i = 0; i <= 80; ++i) {
        PrintJob job = failedJob(i == 0 ? QStringLiteral("old") : QStringLiteral("recent"), i);
        job.updatedAt = printing::Instant{now().micros + i};
        testsupport::runTask(device.documents->set(device.store->jobPath(job.printJobId), device.store->canonicalMap(job)));
    }
    state::ProviderContainer container;
    container.overrideWithValue(core::clockProvider, std::shared_ptr<const core::Clock>(m_clock));
    container.overrideWithValue(printing::printCoordinatorServiceProvider, device.coordinator);
    QMap<QString, OrderSyncUiStatus> latest;
    auto subscription = container.listen(printing::orderSyncStatusByOrderProvider,
                                         [&latest](const QMap<QString, OrderSyncUiStatus> &all) { latest = all; }, true);
    ASSERT_TRUE(printingtest::waitUntil([&latest] { return !latest.isEmpty(); }));
    EXPECT_EQ(latest.value(QStringLiteral("recent")).failedBarCount, 80);
    EXPECT_FALSE(latest.contains(QStringLiteral("old")));
}

} // namespace
