/*
 * Checks how order lines advance as bar and kitchen tickets are printed, and what is still waiting
 * for each printer. The first test steps single lines through the status change; the second
 * applies the same rules to a whole table, first listing pending lines and then marking printed
 * ones. The last test counts the plates of the next course that can be claimed, which depends on
 * the starters and on whether a claim time is already stored.
 */
#include "features/orders/domain/room_order_send_status.h"

#include "order_lines.h"

#include <gtest/gtest.h>

using namespace orders;
using namespace orders::testing;
using catalog::PrinterRole;
using Status = RoomLineSendStatus;

namespace {

const auto ids = idsOf<RoomOrderLine>;

} // namespace

TEST(SendStatus, PrintsMoveLinesForwardOnly)
{
    const QStringList both{"bar", "cuisine"};
    const std::optional<Status> none;
    const struct {
        QStringList roles;
        Status from;
        ProductionPrint print;
        // Empty means the print leaves the line as it is. A line for both printers goes from
        // pending to sentBar on a bar print, then to sentAll on a kitchen print, but a kitchen
        // print from pending goes straight to sentAll.
        std::optional<Status> to;
    } cases[] = {
        {{"bar"}, Status::pending, ProductionPrint::bar, Status::sentAll},
        {both, Status::pending, ProductionPrint::bar, Status::sentBar},
        {both, Status::sentBar, ProductionPrint::bar, none},
        {both, Status::sentBar, ProductionPrint::kitchen, Status::sentAll},
        {both, Status::pending, ProductionPrint::kitchen, Status::sentAll},
        {{"cuisine"}, Status::sentKitchen, ProductionPrint::kitchen, none},
        {{"cuisine"}, Status::sentAll, ProductionPrint::kitchen, none},
        {{"bar"}, Status::pending, ProductionPrint::kitchen, none},
        {both, Status::pending, ProductionPrint::both, Status::sentAll},
        {both, Status::sentBar, ProductionPrint::both, none},
        {{"caisse"}, Status::pending, ProductionPrint::both, none},
        {{}, Status::pending, ProductionPrint::bar, none},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(statusAfterProductionPrint(routedPizza("l", c.roles, c.from), c.print), c.to)
            << c.roles.join('+').toStdString() << " from " << storageValue(c.from).toStdString() << " by "
            << int(c.print);
    }
    EXPECT_EQ(productionPrintOfRole(PrinterRole::caisse), std::nullopt);
    // Ids are trimmed, blanks dropped and duplicates merged, so " a " and "a" count once.
    EXPECT_EQ(normalizedLineIds({" a ", "", "  ", "a", "b"}), (QSet<QString>{"a", "b"}));
}

TEST(SendStatus, PendingLinesPerRole)
{
    RoomTableState state;
    state.lines = {
        routedPizza("bothPending", {"bar", "cuisine"}),
        routedPizza("barDone", {"bar", "cuisine"}, Status::sentBar),
        routedPizza("kitchenStored", {"bar", "cuisine"}, Status::sentKitchen),
        routedPizza("cashOnly", {"caisse"}),
        routedPizza("nowhere", {}),
        routedPizza("done", {"cuisine"}, Status::sentAll),
    };
    EXPECT_EQ(ids(pendingLinesForRole(state, PrinterRole::bar)), QStringList{"bothPending"});
    // "barDone" still waits for the kitchen, while "kitchenStored" waits for neither printer
    // although it is also routed to the bar.
    EXPECT_EQ(ids(pendingLinesForRole(state, PrinterRole::cuisine)), (QStringList{"bothPending", "barDone"}));
    EXPECT_TRUE(pendingLinesForRole(state, PrinterRole::caisse).isEmpty());
    // A line already printed at the bar is left out here, so "barDone" shows up only in the
    // kitchen's own list.
    EXPECT_EQ(ids(pendingLinesForAll(state)), QStringList{"bothPending"});
    QStringList withoutPrint;
    for (const auto &line : state.lines) {
        if (isPendingWithoutProductionPrint(line))
            withoutPrint << line.id;
    }
    EXPECT_EQ(withoutPrint, (QStringList{"cashOnly", "nowhere"}));

    // The ids only select candidates; routing and status still decide. "cashOnly" is named but has
    // no kitchen role, so it stays pending.
    const auto marked = markLinesPrinted(state.lines, ProductionPrint::kitchen, {"barDone", "done", "cashOnly"});
    EXPECT_EQ(marked.at(1).sendStatus, Status::sentAll);
    EXPECT_EQ(marked.at(0).sendStatus, Status::pending) << "not among the printed ids";
    EXPECT_EQ(marked.at(3).sendStatus, Status::pending);
}

TEST(SendStatus, SuiteClaimWaitsForAStarterAndHappensOnce)
{
    const auto entree = routedPizza("e", {"cuisine"}, Status::sentAll, RoomLineCourse::entree);
    const auto main2 = routedPizza("m2", {"cuisine"}, Status::sentAll, RoomLineCourse::suite, 2);
    const auto main1 = routedPizza("m1", {"cuisine"}, Status::sentKitchen, RoomLineCourse::suite, 1);
    const auto cancelledMain = cancellation("c", 1, Status::sentAll);
    // A starter must have gone to the kitchen before mains count: one sent only to the bar gives
    // 0. With it, main2 and main1 give 2 + 1 = 3, and the cancellation line takes nothing off
    // main2's 2.
    const struct {
        const char *name;
        QList<RoomOrderLine> lines;
        std::optional<QDateTime> claimedAt;
        qint64 plates;
    } cases[] = {
        {"no starter sent", {main2, routedPizza("pe", {"cuisine"}, Status::pending, RoomLineCourse::entree)}, {}, 0},
        {"starter at the bar only", {routedPizza("be", {"bar"}, Status::sentAll, RoomLineCourse::entree), main2}, {}, 0},
        {"starter and two mains", {entree, main2, main1}, {}, 3},
        {"a cancelled main still counts", {entree, main2, cancelledMain}, {}, 2},
        {"claimed", {entree, main2, main1}, QDateTime::currentDateTime(), 0},
    };
    for (const auto &c : cases) {
        RoomTableState state;
        state.lines = c.lines;
        state.suiteClaimedAt = c.claimedAt;
        EXPECT_EQ(claimableSuitePlateCount(state), c.plates) << c.name;
    }
}
