/*
 * Exercises the takeaway board from stored orders to tiles, summary chips, preview and the
 * creation of a new order. Tests seed orders, build a device and attach a model to its scope, then
 * wait for the rows before reading anything from them. Creation is followed through creating(),
 * which turns true as soon as the order is asked for and false once the attempt has succeeded or
 * been given up. Failure is provoked by a fault in the document store together with a clock the
 * test moves by hand.
 */
#include "boards_fixture.h"

#include "core/widgets/navigation/navigator_key.h"
#include "features/boards/presentation/takeaway_page_model.h"
#include "support/run_task.h"
#include "tests/support/faulty_document_store.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace boardstest;
using boards::TakeawayPageModel;
using orders::RoomTableState;

namespace {

// Turns the fixture's open table into a takeaway order. The fixed date and the given time make
// both the sort order and the displayed texts predictable.
RoomTableState takeaway(const QString &id, qint64 number, int hour, int minute)
{
    RoomTableState state = openTable(id, number);
    state.sessionKind = orders::OrderSessionKind::takeaway;
    state.label = QStringLiteral("Emporte ") + QString::number(number);
    state.openedAt = QDateTime(QDate(2026, 3, 14), QTime(hour, minute));
    return state;
}

// An id without a tile gives an empty map, whose fields all read as empty strings.
QVariantMap tileOf(const TakeawayPageModel &model, const QString &id)
{
    for (const QVariantMap &cell : model.cells()->rows()) {
        if (cell.value("id").toString() == id)
            return cell;
    }
    return {};
}

// Accepts the model's rows, which are QVariantMap, as well as a QVariantList such as the preview
// chips. Wrapping the entry in a QVariant and calling toMap() brings both to the same form.
template <typename Entries>
QStringList texts(const Entries &entries, const QString &field)
{
    QStringList out;
    for (const auto &entry : entries)
        out.append(QVariant(entry).toMap().value(field).toString());
    return out;
}

class TakeawayPageModelTest : public BoardsFixture {
protected:
    std::unique_ptr<TakeawayPageModel> showBoard(BoardDevice &device)
    {
        auto model = std::make_unique<TakeawayPageModel>();
        model->setScope(device.scope.get());
        return model;
    }
};

} // namespace

TEST_F(TakeawayPageModelTest, EmptyBoardReadsZeroes)
{
    BoardDevice device = makeBoardDevice();
    auto model = showBoard(device);
    EXPECT_TRUE(model->cells()->rows().isEmpty());
    EXPECT_EQ(model->selectedId(), QString());
    EXPECT_EQ(texts(model->summaryChips()->rows(), "text"), (QStringList{"0", "0", "0.00 EUR"}));
    EXPECT_EQ(texts(model->summaryChips()->rows(), "tooltip"),
              (QStringList{"0 commandes a emporter ouvertes", "0 commandes avec articles a envoyer",
                           "Total emporte 0.00 EUR"}));
}

TEST_F(TakeawayPageModelTest, TilesShowNameOrLabelAndTheirPrintMarks)
{
    RoomTableState named = takeaway("takeaway_named", 12, 19, 5);
    named.customerName = QStringLiteral("  Dupont ");
    // Stands for an order whose number has not been assigned: with zero as its number the tile
    // shows "..." and falls back to the label plus the opening time.
    RoomTableState waiting = takeaway("takeaway_waiting", 0, 19, 0);
    waiting.displayNumber = 0;
    waiting.label = QStringLiteral("Emporte en attente");
    RoomTableState displayOnly = takeaway("takeaway_seven", 7, 18, 0);
    displayOnly.dailyNumber = 0;
    // All three kinds of print state are set at once to show which one wins. The badge takes the 3
    // scheduled jobs over the 2 failures and the 1 pending ticket, while the preview further down
    // lists all three as chips.
    printing::OrderSyncUiStatus mixed;
    mixed.failedCount = 2;
    mixed.scheduledCount = 3;
    mixed.nextScheduledAt = docdb::Timestamp::fromDateTime(QDateTime(QDate(2026, 3, 14), QTime(20, 15)));
    mixed.pendingCount = 1;
    seed(named);
    seed(waiting);
    seed(displayOnly);
    BoardDevice device = makeBoardDevice("user-1", {{"takeaway_named", mixed}});
    auto model = showBoard(device);
    ASSERT_TRUE(waitUntil([&] { return model->cells()->rowCount() == 3; }));
    // Newest first by opening time: 19:05, 19:00, then 18:00.
    EXPECT_EQ(texts(model->cells()->rows(), "id"), (QStringList{"takeaway_named", "takeaway_waiting", "takeaway_seven"}));

    const QVariantMap tile = tileOf(*model, "takeaway_named");
    EXPECT_EQ(tile.value("name").toString(), "Dupont");
    EXPECT_EQ(tile.value("badge").toString(), "scheduled");
    EXPECT_EQ(tile.value("badgeCount").toInt(), 3);
    EXPECT_EQ(tile.value("scheduleTooltip").toString(), "Production programmee 14/03 20:15");
    EXPECT_EQ(tileOf(*model, "takeaway_waiting").value("number").toString(), "...");
    EXPECT_EQ(tileOf(*model, "takeaway_waiting").value("name").toString(), "Emporte en attente - 19:00");
    EXPECT_EQ(tileOf(*model, "takeaway_waiting").value("tracking").toString(), "Suivi en attente");
    EXPECT_EQ(tileOf(*model, "takeaway_seven").value("number").toString(), "7");
    EXPECT_EQ(tileOf(*model, "takeaway_seven").value("scheduleTooltip").toString(), QString());

    // Nothing was selected by hand, so the selection has gone to the first tile.
    EXPECT_EQ(model->selectedId(), "takeaway_named");
    EXPECT_EQ(texts(model->preview()->content().value("chips").toList(), "text"),
              (QStringList{"Production 14/03 20:15", "1 ticket a sortir", "2 echecs"}));
    EXPECT_EQ(model->preview()->content().value("openLabel").toString(), "Ouvrir la commande");
}

TEST_F(TakeawayPageModelTest, TwoQuickTapsMakeOneOrderWhichOpens)
{
    BoardDevice device = makeBoardDevice();
    auto model = showBoard(device);
    // The spy has to exist before the taps, since it records just the signals emitted after its
    // construction.
    QSignalSpy pushes(&navigation::appRootNavigatorKey(), &navigation::NavigatorKey::pushRequested);
    model->openNewTakeawayOrder();
    // The second call follows with no wait in between, while the first creation is under way. One
    // stored order and one push show that it added nothing.
    model->openNewTakeawayOrder();
    ASSERT_TRUE(waitUntil([&] { return !model->creating(); }));
    EXPECT_EQ(testsupport::runTask(device.device.repository->readTables()).size(), 1);
    ASSERT_EQ(pushes.size(), 1);
    EXPECT_EQ(pushes.first().at(1).toMap().value("tableId").toString(), model->selectedId());
    ASSERT_TRUE(waitUntil([&] { return model->cells()->rowCount() == 1; }));
}

TEST_F(TakeawayPageModelTest, RefusedCreationKeepsTheSelectionAndFreesTheTile)
{
    seed(takeaway("takeaway_kept", 3, 12, 0));
    BoardDevice device = makeBoardDevice();
    auto model = showBoard(device);
    ASSERT_TRUE(waitUntil([&] { return model->selectedId() == "takeaway_kept"; }));
    // The fault is set after the board has loaded its selection, so it affects the creation and
    // not the initial display.
    device.device.documents->setTransactionFault(testsupport::FaultyDocumentStore::Fault::hang,
                                                 QStringLiteral("sync_counters"));
    model->openNewTakeawayOrder();
    ASSERT_TRUE(model->creating());
    // Moving the test clock by eight seconds makes the hung attempt give up without a real wait.
    // The refusal must then clear creating(), or the tile would stay blocked.
    m_clock->advance(std::chrono::seconds(8));
    ASSERT_TRUE(waitUntil([&] { return !model->creating(); }));
    EXPECT_EQ(device.shownMessages(), QStringList{"Serveur injoignable : aucun numero reserve, rien n'est ouvert. Reessayez a son retour."});
    EXPECT_EQ(model->selectedId(), "takeaway_kept");
    // Lets the held operations go while the device still exists.
    device.device.documents->releaseHungReads();
}
