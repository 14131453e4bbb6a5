/*
 * Gives the orders page tests a provider container whose sources are fixed values, so the figures
 * and texts they expect can be worked out by hand. The constructor fills the container over a
 * store in a temporary folder, and the page reads it through scope. Tests may override a provider
 * again, before or after a page is opened, to change what it sees. The clock, the store and the
 * container belong to one fixture, so two fixtures do not share sessions or stored filters.
 */
#pragma once

#include "support/controller_fixture.h"

#include "core/session/session_providers.h"
#include "core/widgets/kit/page_kit.h"
#include "core/widgets/kit/snack_bar_messenger.h"
#include "core/widgets/view_model/provider_scope.h"
#include "features/printing/application/room_print_service_providers.h"

#include <QTemporaryDir>

#include <memory>

namespace workspacetest {

// The orders page's sources as values over a real box store: six closed sessions over two
// days (room and takeaway, paid and not, a discount), failed and sent print jobs, and
// a fixed clock on 14 March 2025 at 22:00.
class OrdersPageFixture {
public:
    OrdersPageFixture()
    {
        boxes = std::make_shared<kvstore::FileKeyValueStore>(dataDir.path());
        givePageSources(container, boxes, clock);
        // Timers requested through this provider come from the same fake clock that the page
        // sources and the print service use, so they all agree on the time.
        container.overrideWithValue(core::timerFactoryProvider, std::shared_ptr<core::TimerFactory>(clock));
        // The print service has no queue, settings or print actions behind it: it works from empty
        // printer settings, with constituents off.
        container.overrideWithValue(
            printing::roomPrintServiceProvider,
            std::make_shared<printing::RoomPrintService>(printing::RoomPrintService::Collaborators{
                .queue = nullptr,
                .settings = nullptr,
                .settingsSnapshot = [] { return printing::PrinterSettings::empty(); },
                .includeConstituents = [] { return false; },
                .clock = clock,
                .printActions = nullptr,
            }));
        container.overrideWithValue(orders::recentClosedRoomTablesProvider, sampleSessions());
        container.overrideWithValue(orders::recentClosedRoomTablesHeadProvider, {});
        container.overrideWithValue(printing::printerQueuedJobsProvider, sampleJobs());
        // table_4 and table_4b are both built with the number 4; the suffix B is what tells their
        // titles apart.
        container.overrideWithValue(orders::roomTableDisplaySuffixesProvider,
                                    QHash<QString, QString>{{QStringLiteral("table_4b"), QStringLiteral("B")}});
    }

    static QList<RoomTableState> sampleSessions()
    {
        // The sessions run from the latest closing to the earliest, three on each day, and the
        // model tests rely on these positions: row 0 is table_4, row 2 is Dupont, row 3 opens the
        // earlier day. Changing an amount here changes the totals expected there.
        RoomTableState table4 = paidWith(closedTable(QStringLiteral("table_4"), 4, 32.60, at(2025, 3, 14, 21, 30)),
                                         QStringLiteral("cash"));
        // Totals follow the lines, so two desserts at 6.50 bring this session from 32.60 to 45.60.
        // The note holds the word that the search test looks for.
        table4.lines.append(line(QStringLiteral("Tiramisu"), 6.5, 2));
        table4.lines.last().note = QStringLiteral("sans cafe");
        RoomTableState table4b = closedTable(QStringLiteral("table_4b"), 4, 48.00, at(2025, 3, 14, 21, 0));
        // The discount comes off the lines: 48.00 - 4.00 leaves 44.00 to collect.
        table4b.discountAmount = 4.0;
        RoomTableState dupont = asTakeaway(closedTable(QStringLiteral("table_7"), 7, 21.50, at(2025, 3, 14, 20, 15)),
                                           QStringLiteral("Dupont"));
        dupont.customerPhone = QStringLiteral("0601020304");
        dupont.tableNote = QStringLiteral("Sonner deux fois");
        RoomTableState table2 = paidWith(closedTable(QStringLiteral("table_2"), 2, 27.30, at(2025, 3, 13, 13, 10)),
                                         QStringLiteral("card"));
        table2.serviceKey = QStringLiteral("2025-03-13-midi");
        RoomTableState martin = paidWith(asTakeaway(closedTable(QStringLiteral("table_9"), 9, 15.80,
                                                                at(2025, 3, 13, 12, 40)),
                                                    QStringLiteral("Martin")),
                                         QStringLiteral("check"));
        martin.serviceKey = QStringLiteral("2025-03-13-midi");
        RoomTableState table1 = closedTable(QStringLiteral("table_1"), 1, 12.40, at(2025, 3, 13, 12, 5));
        return {table4, table4b, dupont, table2, martin, table1};
    }

    static QList<printing::PrinterQueuedJob> sampleJobs()
    {
        // Each job belongs to table_4b, so the other sessions have no print history.
        const auto job = [](const QString &id, printing::PrinterRole role, printing::PrinterQueuedJobStatus status,
                            int minutesBefore) {
            printing::PrinterQueuedJob result;
            result.id = id;
            result.role = role;
            result.tableId = QStringLiteral("table_4b");
            result.deviceId = QStringLiteral("a1b2c3d4");
            result.status = status;
            result.attempts = status == printing::PrinterQueuedJobStatus::failed ? 3 : 1;
            // Times count back from 21:00, when table_4b closed: 1 gives 20:59 and 31 gives 20:29.
            result.createdAt = docdb::Timestamp::fromDateTime(at(2025, 3, 14, 21, 0).addSecs(-60 * minutesBefore));
            result.updatedAt = result.createdAt;
            if (status == printing::PrinterQueuedJobStatus::failed)
                result.lastMessage = QStringLiteral("Imprimante injoignable");
            return result;
        };
        return {job(QStringLiteral("job_note"), printing::PrinterRole::caisse, printing::PrinterQueuedJobStatus::failed, 1),
                job(QStringLiteral("job_bar"), printing::PrinterRole::bar, printing::PrinterQueuedJobStatus::sent, 30),
                job(QStringLiteral("job_kitchen"), printing::PrinterRole::cuisine, printing::PrinterQueuedJobStatus::sent, 31)};
    }

    void turnDrawerAndDiscountsOn()
    {
        payment::CashRegisterSettings settings = payment::CashRegisterSettings::defaults();
        settings.cashDrawerEnabled = true;
        settings.discountsEnabled = true;
        // A limit of 12 leaves the first two of the four discount chips enabled and appears in the
        // percent hint.
        settings.maxDiscountPercent = 12;
        container.overrideWithValue(payment::cashRegisterSettingsStreamProvider, settings);
    }

    kit::SnackBarMessenger &messenger() { return *container.read(kit::snackBarMessengerProvider); }

    // Members are destroyed in reverse order: the scope goes before the container it is built on,
    // and the folder goes last, after the store that writes to it. Keep this order when adding a
    // member.
    QTemporaryDir dataDir;
    std::shared_ptr<core::FakeClock> clock =
        std::make_shared<core::FakeClock>(QDateTime(QDate(2025, 3, 14), QTime(22, 0), Qt::LocalTime));
    std::shared_ptr<kvstore::FileKeyValueStore> boxes;
    state::ProviderContainer container;
    view_model::ProviderScope scope{container};
};

} // namespace workspacetest
