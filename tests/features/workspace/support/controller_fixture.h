#pragma once

#include "session_builder.h"

#include "core/device/device_providers.h"
#include "core/session/session_providers.h"
#include "support/fake_clock.h"
#include "features/orders/application/room_session_list_providers.h"
#include "features/orders/application/room_table_duplicate_providers.h"
#include "features/payment/application/cash_register_settings_providers.h"
#include "features/printing/application/printer_job_queue_providers.h"
#include "features/workspace/application/orders_page_controller.h"
#include "platform/kvstore/file_key_value_store.h"
#include "platform/state/provider_container.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include "support/run_task.h"
#include "tests/support/wait_limit.h"

#include <gtest/gtest.h>

#include <memory>

namespace workspacetest {

// Pumps the event loop until the condition holds or the time (the shared limit unless told) has passed.
inline bool waitUntil(const std::function<bool()> &condition, int milliseconds = testsupport::kWaitLimitMs)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

// The page's sources given as values (no session, no job, default cash settings), its boxes and clock.
inline void givePageSources(state::ProviderContainer &container, std::shared_ptr<kvstore::KeyValueStore> boxes,
                            std::shared_ptr<const core::Clock> clock)
{
    container.overrideWithValue(core::keyValueStoreProvider, std::move(boxes));
    container.overrideWithValue(core::clockProvider, std::move(clock));
    container.overrideWithValue(orders::roomTableDisplaySuffixesProvider, {});
    container.overrideWithValue(printing::printerQueuedJobsProvider, {});
    container.overrideWithValue(payment::cashRegisterSettingsStreamProvider, payment::CashRegisterSettings::defaults());
    container.overrideWithValue(orders::recentClosedRoomTablesProvider, {});
    container.overrideWithValue(orders::recentClosedRoomTablesHeadProvider, {});
}

// The page over a real box store in a temporary folder and a fixed clock.
class ControllerFixture : public ::testing::Test {
protected:
    ControllerFixture() { useStore(std::make_shared<kvstore::FileKeyValueStore>(dataDir.path())); }

    void useStore(std::shared_ptr<kvstore::FileKeyValueStore> store)
    {
        boxes = std::move(store);
        container = std::make_unique<state::ProviderContainer>();
        givePageSources(*container, boxes, clock);
    }

    void setSessions(QList<RoomTableState> sessions)
    {
        container->overrideWithValue(orders::recentClosedRoomTablesProvider, std::move(sessions));
    }

    // A started page whose stored filters have been read.
    std::unique_ptr<workspace::OrdersPageController> startPage()
    {
        auto page = std::make_unique<workspace::OrdersPageController>(*container, options());
        page->start();
        EXPECT_TRUE(waitUntil([&] { return page->filterState().filtersLoaded(); }));
        return page;
    }

    workspace::OrdersPageController::Options options()
    {
        workspace::OrdersPageController::Options result;
        result.share = [this](const QString &text, const QString &subject) {
            shared.append({text, subject});
            return shareOutcome;
        };
        result.copyToClipboard = [this](const QString &text) { clipboard = text; };
        // A save still running when the test ends reports after the fixture is gone: into a list
        // it keeps alive, never into the next test's.
        result.report = [kept = reportsKept](const QString &context, const QString &) { kept->append(context); };
        return result;
    }

    QTemporaryDir dataDir;
    std::shared_ptr<core::FakeClock> clock =
        std::make_shared<core::FakeClock>(QDateTime(QDate(2025, 3, 14), QTime(22, 0), Qt::LocalTime));
    std::shared_ptr<kvstore::FileKeyValueStore> boxes;
    std::unique_ptr<state::ProviderContainer> container;
    QList<std::pair<QString, QString>> shared;
    plugins::ShareOutcome shareOutcome = plugins::ShareOutcome::Shared;
    QString clipboard;
    std::shared_ptr<QStringList> reportsKept = std::make_shared<QStringList>();
    QStringList &reports = *reportsKept;
};

} // namespace workspacetest
