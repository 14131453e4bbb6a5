/*
 * Puts the print queue's providers in a container built on a fixture device and checks when the
 * queue starts working. A job already waits in the shared documents, so its id appearing in the
 * device's box shows that the queue runs. The test first watches the list with no printer saved,
 * then saves an enabled printer, recomputes the start condition and reads the bootstrap provider.
 */
#include "tests/features/printing/jobs_support/print_queue_fixture.h"

#include "core/device/device_providers.h"
#include "core/session/session_providers.h"
#include "features/orders/data/room_orders_repository.h"
#include "features/printing/data/firestore_print_job_store.h"
#include "features/orders/application/orders_data_providers.h"
#include "features/printing/application/printer_job_queue_providers.h"
#include "features/printing/data/printer_settings_repository.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "platform/state/provider_container.h"
#include "support/run_task.h"

using printing::PrinterQueuedJob;
using printing::PrinterRole;
using testsupport::runTask;

namespace printingtest {
namespace {

// The restaurant of the session, not yet ready.
const QString kSessionRestaurant = QStringLiteral("r1");

class PrinterJobQueueProviders : public PrintQueueFixture {
protected:
    PrinterJobQueueProviders()
    {
        // The test writes through device.jobs.documents while the providers read through this
        // store, so both must open the same database for the waiting job and the saved settings to
        // be seen.
        container.overrideWithValue(core::documentStoreProvider,
                                    std::make_shared<docdb::SqliteDocumentStore>(databasePath()));
        container.overrideWithValue(core::keyValueStoreProvider, std::shared_ptr<kvstore::KeyValueStore>(device.boxes));
        // The same object serves as clock and timer factory, so time and timers move together.
        container.overrideWithValue(core::clockProvider, std::shared_ptr<const core::Clock>(m_clock));
        container.overrideWithValue(core::timerFactoryProvider, std::shared_ptr<core::TimerFactory>(m_clock));
        container.overrideWithValue(orders::roomOrdersRepositoryProvider, device.orders);
        // The lambda reads session when the provider is built, not here, so the restaurant id
        // assigned below is still in time.
        container.overrideWith(core::appSessionProvider, [this](state::Ref &) {
            return state::Stream<core::AppSession>::value(session);
        });
        // Known before the session is ready: the queue works only on a restaurant's paths.
        session.activeRestaurantId = kSessionRestaurant;
    }
    bool projected(const QString &id) { return device.box()->containsKey(id); }

    QueueDevice device = makeQueueDevice();
    core::AppSession session;
    // Declared last and so destroyed first, while the device and session that its overrides use
    // still exist.
    state::ProviderContainer container;
};

TEST_F(PrinterJobQueueProviders, StartOnlyWithAReadyPrinterAndASignedInUser)
{
    auto settings = std::make_shared<printing::PrinterSettingsRepository>(device.jobs.documents, kSessionRestaurant);
    auto store = std::make_shared<printing::FirestorePrintJobStore>(device.jobs.documents, kSessionRestaurant, m_clock);
    runTask(store->createOrRead(networkJob(QStringLiteral("waiting0000000001"), now())));

    auto should = container.listen(printing::printerJobQueueShouldBootstrapProvider, [](const auto &) {});
    ASSERT_TRUE(waitUntil([&] { return !container.read(printing::printerJobQueueShouldBootstrapProvider).isLoading(); }));
    EXPECT_FALSE(container.read(printing::printerJobQueueShouldBootstrapProvider).value());

    // Signed out: one empty list, and the queue stays asleep.
    QList<QList<PrinterQueuedJob>> lists;
    auto watching = container.listen(printing::printerQueuedJobsProvider,
                                     [&lists](const state::AsyncValue<QList<PrinterQueuedJob>> &value) {
                                         // Loading and error states are skipped, so the size of
                                         // lists counts delivered lists only.
                                         if (value.hasValue())
                                             lists.append(value.value());
                                     }, true);
    settle();
    ASSERT_EQ(lists.size(), 1);
    EXPECT_TRUE(lists.first().isEmpty());
    // Watching the list must not start the queue by itself.
    EXPECT_FALSE(projected(QStringLiteral("waiting0000000001")));

    printing::PrinterConfig config;
    config.ip = QStringLiteral("10.0.0.9");
    config.enabled = true;
    runTask(settings->saveRoleConfig(config, PrinterRole::bar));
    // Makes the provider compute again with the saved configuration; the wait then accepts only a
    // finished value that is true.
    container.invalidate(printing::printerJobQueueShouldBootstrapProvider);
    ASSERT_TRUE(waitUntil([&] {
        const auto value = container.read(printing::printerJobQueueShouldBootstrapProvider);
        return value.hasValue() && value.value();
    }));

    // This read starts the queue, and the job reaches the box some time later, hence the wait.
    EXPECT_TRUE(container.read(printing::printerJobQueueBootstrapProvider));
    EXPECT_TRUE(waitUntil([&] { return projected(QStringLiteral("waiting0000000001")); }));
}

} // namespace
} // namespace printingtest
