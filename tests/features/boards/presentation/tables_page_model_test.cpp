/*
 * Exercises the tables board from storage to screen: the cells, the summary chips, the preview of
 * the selected table and the opening of a new one. Tests seed tables or write through the device's
 * controller, then wait for the model's rows to follow. Selection drives the preview, whose ticket
 * lines come from the fixture's document. A creation starts with beginNewTable, continues in
 * openNewTable and is over when creating() turns false; on success, covers and note are set on the
 * new table and its order page is pushed on the application's navigator.
 */
#include "boards_fixture.h"

#include "core/widgets/navigation/navigator_key.h"
#include "features/boards/presentation/tables_page_model.h"

#include "support/drain_events.h"
#include "support/row_changes.h"
#include "support/run_task.h"
#include "tests/support/faulty_document_store.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using namespace boardstest;
using boards::TablesPageModel;
using orders::RoomTableState;

namespace {

QStringList cellIds(const TablesPageModel &model)
{
    QStringList ids;
    for (const QVariantMap &cell : model.cells()->rows())
        ids.append(cell.value("id").toString());
    return ids;
}

// An id without a cell gives an empty map, whose fields read as empty or false; a wait can
// therefore poll a cell that has not arrived yet.
QVariantMap cellOf(const TablesPageModel &model, const QString &id)
{
    for (const QVariantMap &cell : model.cells()->rows()) {
        if (cell.value("id").toString() == id)
            return cell;
    }
    return {};
}

QStringList previewTexts(TablesPageModel &model, const QString &part, const QString &field)
{
    QStringList texts;
    for (const QVariant &entry : model.preview()->content().value(part).toList())
        texts.append(entry.toMap().value(field).toString());
    return texts;
}

// The opening time decides a table's place, the latest first, so tests set it to fix the order of
// the cells.
RoomTableState openedAt(RoomTableState state, int hour, int minute)
{
    state.openedAt = QDateTime(QDate(2026, 3, 14), QTime(hour, minute));
    return state;
}

class TablesPageModelTest : public BoardsFixture {
protected:
    // The model of one device's board, shown from the start.
    std::unique_ptr<TablesPageModel> showBoard(BoardDevice &device)
    {
        auto model = std::make_unique<TablesPageModel>();
        // The model works through the device's scope, so the device has to outlive it; tests
        // declare the device first.
        model->setScope(device.scope.get());
        return model;
    }
};

} // namespace

TEST_F(TablesPageModelTest, EmptyBoardSelectsNothingAndCountsZero)
{
    BoardDevice device = makeBoardDevice();
    auto model = showBoard(device);
    ASSERT_TRUE(waitUntil([&] { return device.controller()->tables().isEmpty(); }));
    EXPECT_TRUE(model->cells()->rows().isEmpty());
    EXPECT_EQ(model->selectedId(), QString());
    EXPECT_TRUE(model->preview()->content().isEmpty());
    QStringList tooltips;
    for (const QVariantMap &chip : model->summaryChips()->rows())
        tooltips.append(chip.value("tooltip").toString());
    EXPECT_EQ(tooltips, (QStringList{"0 tables ouvertes", "0 couverts", "0 a envoyer", "Total 0.00 EUR"}));
    EXPECT_TRUE(model->conflict().isEmpty());
}

TEST_F(TablesPageModelTest, TotalChipShowsTheAmountOnlyAfterATap)
{
    BoardDevice device = makeBoardDevice();
    auto model = showBoard(device);
    const auto totalValue = [&] { return model->summaryChips()->rows().at(3).value("text").toString(); };
    // The chip hides its amount in text alone; the tooltip checked in the empty board's test
    // carries it without a tap.
    EXPECT_EQ(totalValue(), QString());
    model->toggleTotal();
    EXPECT_EQ(totalValue(), "0.00 EUR");
    model->toggleTotal();
    EXPECT_EQ(totalValue(), QString());
}

TEST_F(TablesPageModelTest, SelectionFollowsTheListWhenTheSelectedTableLeaves)
{
    seed(openedAt(openTable("table_old", 1), 12, 0));
    seed(openedAt(openTable("table_new", 2), 12, 30));
    BoardDevice device = makeBoardDevice();
    auto model = showBoard(device);
    ASSERT_TRUE(waitUntil([&] { return model->cells()->rowCount() == 2; }));
    EXPECT_EQ(cellIds(*model), (QStringList{"table_new", "table_old"}));
    // Nothing was selected by hand, so the board took the first cell, the table opened at 12:30.
    EXPECT_EQ(model->selectedId(), "table_new");

    // The bar mode is set before the selection changes, once by hand and once because the table
    // leaves, to show that it outlasts both.
    model->preview()->setMode(boards::BoardPreview::Bar);
    model->select("table_old");
    EXPECT_TRUE(cellOf(*model, "table_old").value("selected").toBool());
    EXPECT_EQ(previewTexts(*model, "lines", "text"), (QStringList{"BAR", "table_old"}));

    // Closed on another device: the newest table is selected, the mode stays.
    seed(openedAt(openTable("table_old", 1), 12, 0).copyWith({.isOpen = false, .isClosed = true}));
    ASSERT_TRUE(waitUntil([&] { return model->cells()->rowCount() == 1; }));
    EXPECT_EQ(model->selectedId(), "table_new");
    EXPECT_EQ(model->preview()->mode(), boards::BoardPreview::Bar);
    EXPECT_EQ(model->preview()->content().value("title").toString(), "APERCU BAR");
}

TEST_F(TablesPageModelTest, CellShowsNoteOrLabelAndTheDotFollowsPendingLines)
{
    RoomTableState noted = openTable("table_noted", 4);
    noted.covers = 4;
    // The spaces around the note are trimmed for the cell: "Terrasse" is expected below.
    noted.tableNote = QStringLiteral("  Terrasse ");
    // A line with a printer role and no sendStatus given counts as waiting to be sent, which
    // lights the cell's dot.
    noted.lines = {orders::RoomOrderLine{.id = "l1", .printerRoles = {"cuisine"}}};
    seed(noted);
    seed(openedAt(openTable("table_plain", 5), 11, 0));
    BoardDevice device = makeBoardDevice();
    auto model = showBoard(device);
    ASSERT_TRUE(waitUntil([&] { return model->cells()->rowCount() == 2; }));
    const QVariantMap cell = cellOf(*model, "table_noted");
    EXPECT_EQ(cell.value("number").toString(), "4");
    EXPECT_EQ(cell.value("covers").toString(), "4 cvt");
    EXPECT_EQ(cell.value("bottom").toString(), "Terrasse");
    EXPECT_TRUE(cell.value("pending").toBool());
    const QVariantMap plain = cellOf(*model, "table_plain");
    // With no note, the label takes the bottom line.
    EXPECT_EQ(plain.value("bottom").toString(), "Table 5 - 11:00");
    EXPECT_FALSE(plain.value("pending").toBool());
    EXPECT_EQ(model->preview()->content().value("openLabel").toString(), "Ouvrir et envoyer la table");
}

// The column's list is told of each change by the cells it touches and the fields that
// changed in them, never by a reset: the view redraws those cells alone.
TEST_F(TablesPageModelTest, AChangeRedrawsTheCellsItTouchesOnly)
{
    seed(openedAt(openTable("table_a", 1), 11, 0));
    seed(openedAt(openTable("table_b", 2), 11, 30));
    seed(openedAt(openTable("table_c", 3), 12, 0));
    BoardDevice device = makeBoardDevice();
    auto model = showBoard(device);
    ASSERT_TRUE(waitUntil([&] { return model->cells()->rowCount() == 3; }));
    testsupport::RowChanges changes(*model->cells());

    struct Case {
        const char *what;
        std::function<void()> change;
        QStringList reported;
    };
    // The cases run in order on one board, each from the state the last one left. table_c, opened
    // latest, starts out selected; choosing table_a therefore changes two cells, reported in list
    // order, while the other cases touch one cell and one field.
    const std::vector<Case> cases{
        {"covers set on this device", [&] { testsupport::runTask(device.controller()->setCovers("table_b", 4)); },
         {"table_b:covers"}},
        {"a note written by another device",
         [&] { seed(openedAt(openTable("table_a", 1), 11, 0).copyWith({.tableNote = QStringLiteral("Terrasse")})); },
         {"table_a:bottom"}},
        {"another table selected", [&] { model->select("table_a"); }, {"table_c:selected", "table_a:selected"}},
        {"a line to send",
         [&] {
             const QList<orders::RoomOrderLine> lines{orders::RoomOrderLine{.id = "l1", .printerRoles = {"cuisine"}}};
             // table_c is written again with its old opening time, so the list keeps its order and
             // pending is the one field that differs.
             seed(openedAt(openTable("table_c", 3), 12, 0).copyWith({.lines = lines}));
         },
         {"table_c:pending"}},
    };
    for (const Case &c : cases) {
        c.change();
        EXPECT_EQ(changes.awaitChanges(), c.reported) << c.what;
    }
    EXPECT_EQ(changes.reshapes(), 0);
    EXPECT_EQ(cellIds(*model), (QStringList{"table_c", "table_b", "table_a"}));
}

TEST_F(TablesPageModelTest, PreviewShowsPrintStateAndThePaidWatermark)
{
    // Two failures, one for cuisine and one with no role: the chip splits them, "1 echec cuisine -
    // 1 echec impression", while the cell's badge counts 2.
    printing::OrderSyncUiStatus failing;
    failing.failedCount = 2;
    failing.failedCuisineCount = 1;
    failing.failedWithoutRoleCount = 1;
    printing::OrderSyncUiStatus due;
    due.pendingCount = 3;
    printing::OrderSyncUiStatus scheduledOnly;
    // A ticket that is merely scheduled is not yet due, so neither chip nor badge is expected for
    // it.
    scheduledOnly.scheduledCount = 1;
    RoomTableState paid = openedAt(openTable("table_paid", 1), 12, 0);
    // One line at 9 and a payment of 9 leave nothing due, which brings up the paid watermark; the
    // line is already sent, so the open label does not mention sending.
    paid.lines = {orders::RoomOrderLine{.id = "l1", .unitPrice = 9, .sendStatus = orders::RoomLineSendStatus::sentAll}};
    paid.payments = {orders::RoomPaymentEntry{.id = "p1", .amount = 9, .methodKey = "cash"}};
    seed(paid);
    seed(openedAt(openTable("table_due", 2), 12, 1));
    seed(openedAt(openTable("table_later", 3), 12, 2));
    BoardDevice device = makeBoardDevice(
        "user-1", {{"table_paid", failing}, {"table_due", due}, {"table_later", scheduledOnly}});
    auto model = showBoard(device);
    ASSERT_TRUE(waitUntil([&] { return model->cells()->rowCount() == 3; }));

    model->select("table_paid");
    EXPECT_EQ(previewTexts(*model, "chips", "text"), QStringList{"1 echec cuisine - 1 echec impression"});
    EXPECT_TRUE(model->preview()->content().value("paidWatermark").toBool());
    EXPECT_EQ(model->preview()->content().value("openLabel").toString(), "Ouvrir la table");
    EXPECT_EQ(previewTexts(*model, "lines", "text"), (QStringList{"NOTE", "table_paid"}));
    const QVariantMap heading = model->preview()->content().value("lines").toList().first().toMap();
    EXPECT_EQ(heading.value("fontSize").toInt(), 22);
    EXPECT_EQ(heading.value("weight").toInt(), 800);
    EXPECT_TRUE(heading.value("centered").toBool());
    EXPECT_EQ(cellOf(*model, "table_paid").value("badge").toString(), "failed");
    EXPECT_EQ(cellOf(*model, "table_paid").value("badgeCount").toInt(), 2);

    model->select("table_due");
    EXPECT_EQ(previewTexts(*model, "chips", "text"), QStringList{"3 tickets a sortir"});
    EXPECT_FALSE(model->preview()->content().value("paidWatermark").toBool());
    model->select("table_later");
    EXPECT_TRUE(previewTexts(*model, "chips", "text").isEmpty());
    EXPECT_EQ(cellOf(*model, "table_later").value("badge").toString(), QString());
}

TEST_F(TablesPageModelTest, NewTableGetsCoversAndNoteThenItsPageOpens)
{
    BoardDevice device = makeBoardDevice();
    auto model = showBoard(device);
    // The navigator key is shared by the whole application, so the spy is made per test and counts
    // pushes from here on.
    QSignalSpy pushes(&navigation::appRootNavigatorKey(), &navigation::NavigatorKey::pushRequested);
    // Claims the creation before the covers and note are given; the claim lasts until the flow
    // ends, as the last line of the test checks.
    ASSERT_TRUE(model->beginNewTable());
    EXPECT_FALSE(model->beginNewTable()) << "one new table at a time";
    model->openNewTable(4, QStringLiteral(" Terrasse "));
    ASSERT_TRUE(waitUntil([&] { return !model->creating(); }));
    ASSERT_EQ(pushes.size(), 1);
    // The push carries the page's URL first and its properties second; the new table's id is read
    // from there because the test cannot know it beforehand.
    const QString id = pushes.first().at(1).toMap().value("tableId").toString();
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(pushes.first().at(0).toUrl().fileName(), "RoomOrderPage.qml");
    EXPECT_EQ(pushes.first().at(1).toMap().value("scope").value<QObject *>(), model->scope())
        << "the order page reads its providers from the board's scope";
    EXPECT_EQ(model->selectedId(), id);
    ASSERT_TRUE(waitUntil([&] { return cellOf(*model, id).value("bottom").toString() == "Terrasse"; }));
    EXPECT_EQ(cellOf(*model, id).value("covers").toString(), "4 cvt");
    const RoomTableState stored = *testsupport::runTask(device.device.store->readTable(id));
    EXPECT_EQ(stored.covers, 4);
    EXPECT_EQ(stored.tableNote, QStringLiteral("Terrasse"));
    EXPECT_TRUE(model->beginNewTable());
}

TEST_F(TablesPageModelTest, SkippedDialogOpensATableWithoutCoversOrNote)
{
    BoardDevice device = makeBoardDevice();
    auto model = showBoard(device);
    ASSERT_TRUE(model->beginNewTable());
    // Zero covers and a blank note both mean nothing to set, so the flow makes no further write
    // and the revision stays at 1.
    model->openNewTable(0, QStringLiteral("   "));
    ASSERT_TRUE(waitUntil([&] { return !model->creating(); }));
    const RoomTableState stored = *testsupport::runTask(device.device.store->readTable(model->selectedId()));
    EXPECT_EQ(stored.covers, 0);
    EXPECT_EQ(stored.tableNote, std::nullopt);
    EXPECT_EQ(stored.revision, 1) << "nothing written after the creation";
}

TEST_F(TablesPageModelTest, BlockedCreationShowsTheMessageAndFreesTheButton)
{
    BoardDevice device = makeBoardDevice();
    // Transactions on the counters hang, so the new table's number cannot be reserved.
    device.device.documents->setTransactionFault(testsupport::FaultyDocumentStore::Fault::hang,
                                                 QStringLiteral("sync_counters"));
    auto model = showBoard(device);
    QSignalSpy pushes(&navigation::appRootNavigatorKey(), &navigation::NavigatorKey::pushRequested);
    ASSERT_TRUE(model->beginNewTable());
    model->openNewTable(2, QString());
    // The fake clock also runs the device's timers, so moving it eight seconds on ends the wait
    // without that much real time passing.
    m_clock->advance(std::chrono::seconds(8));
    ASSERT_TRUE(waitUntil([&] { return !model->creating(); }));
    EXPECT_EQ(device.shownMessages(), QStringList{"Serveur injoignable : aucun numero reserve, rien n'est ouvert. Reessayez a son retour."});
    EXPECT_EQ(pushes.size(), 0);
    // Lets the held calls go before the device is destroyed.
    device.device.documents->releaseHungReads();
}

TEST_F(TablesPageModelTest, BoardLeftDuringCreationSkipsCoversNoteAndPage)
{
    BoardDevice device = makeBoardDevice();
    auto model = showBoard(device);
    QSignalSpy pushes(&navigation::appRootNavigatorKey(), &navigation::NavigatorKey::pushRequested);
    ASSERT_TRUE(model->beginNewTable());
    model->openNewTable(6, QStringLiteral("VIP"));
    // The board goes while the creation is under way. The controller belongs to the device's
    // container, so the table is still created, but no board is left to set covers and note or to
    // open the page.
    model.reset();
    // The flow goes on as the creation ends: a covers or note write would have read the table by now.
    ASSERT_TRUE(waitUntil([&] { return !device.controller()->isCreating(orders::OrderSessionKind::room); }));
    // Gives a late continuation the chance to run, so the zero checks below are not made too
    // early.
    testsupport::drainEvents();
    ASSERT_EQ(device.controller()->tables().size(), 1);
    const QString id = device.controller()->tables().first().id;
    // Has to come before readTable, which reads under the same path and would raise the count.
    EXPECT_EQ(device.device.documents->readsUnder(device.device.store->tablePath(id)), 0);
    const RoomTableState stored = *testsupport::runTask(device.device.store->readTable(id));
    EXPECT_EQ(stored.covers, 0);
    EXPECT_EQ(stored.tableNote, std::nullopt);
    EXPECT_EQ(pushes.size(), 0);
}
