/*
 * Drives the delivery list and the delivery detail against takeaway orders and checks what they
 * show after filters, ticks and confirmations. Tests typically seed orders, attach a model to a
 * device's scope and wait for the stored data to arrive before they act. Ticks go from the detail
 * model to storage and come back to the list as changed rows, while messages land in the device's
 * snack bar queue. Some tests give the detail a copy through showOrder instead of an id, to
 * control what it shows apart from what is stored.
 */
#include "boards_fixture.h"

#include "features/boards/presentation/delivery_detail_model.h"
#include "features/boards/presentation/delivery_page_model.h"

#include "support/row_changes.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace boardstest;
using boards::DeliveryDetailModel;
using boards::DeliveryPageModel;
using orders::RoomOrderLine;
using orders::RoomTableState;

namespace {

// A takeaway order of three lines at 5 EUR, opened at the fake clock's day.
RoomTableState delivery(const QString &id, QStringList ticked = {}, int hour = 12)
{
    // Starts from a room table and turns it into a takeaway order; its ticked line ids are the
    // delivery state.
    RoomTableState state = openTable(id, 1);
    state.sessionKind = orders::OrderSessionKind::takeaway;
    state.label = QStringLiteral("Emporte 1");
    state.openedAt = QDateTime(QDate(2026, 3, 14), QTime(hour, 0));
    for (const char *line : {"a", "b", "c"}) {
        state.lines.append(RoomOrderLine{.id = QString::fromLatin1(line), .name = QStringLiteral("Plat"), .quantity = 1,
                                         .unitPrice = 5, .sendStatus = orders::RoomLineSendStatus::sentAll});
    }
    state.deliveryLineIds = std::move(ticked);
    return state;
}

// The payment of 15 settles the three lines at 5 exactly, so nothing is left to pay.
RoomTableState closedAndPaid(RoomTableState state)
{
    state.isOpen = false;
    state.isClosed = true;
    state.payments = {orders::RoomPaymentEntry{.id = "p", .amount = 15, .methodKey = "cash"}};
    return state;
}

QStringList ids(const DeliveryPageModel &model)
{
    QStringList out;
    for (const QVariantMap &entry : model.orders()->rows())
        out.append(entry.value("id").toString());
    return out;
}

class DeliveryModelsTest : public BoardsFixture {
protected:
    BoardDevice m_device = makeBoardDevice();

    std::unique_ptr<DeliveryPageModel> showBoard()
    {
        auto model = std::make_unique<DeliveryPageModel>();
        model->setScope(m_device.scope.get());
        return model;
    }
    std::unique_ptr<DeliveryDetailModel> showDetail(const QString &id)
    {
        auto model = std::make_unique<DeliveryDetailModel>();
        model->setScope(m_device.scope.get());
        model->setOrderId(id);
        return model;
    }
};

} // namespace

TEST_F(DeliveryModelsTest, FiltersCountsAndSelectionFollowTheOrders)
{
    seed(delivery("order_waiting", {}, 11));
    seed(delivery("order_partial", {"a"}, 12));
    seed(delivery("order_done", {"a", "b", "c"}, 13));
    // Opened on 14 March like the others but due on the 15th: the default date filter leaves it
    // out, so the delivery date counts before the opening day.
    RoomTableState tomorrow = delivery("order_tomorrow");
    tomorrow.deliveryAt = QDateTime(QDate(2026, 3, 15), QTime(19, 0));
    seed(tomorrow);
    auto board = showBoard();
    // Two rows, not four: the starting filters hide the delivered order and tomorrow's.
    ASSERT_TRUE(waitUntil([&] { return board->orders()->rowCount() == 2; })) << ids(*board).join(',').toStdString();
    EXPECT_EQ(ids(*board), (QStringList{"order_waiting", "order_partial"}));
    EXPECT_EQ(board->countLine(), "2 a suivre • 1 livrees");
    EXPECT_EQ(board->selectedId(), "order_waiting");
    const QVariantMap partial = board->orders()->rows().at(1);
    EXPECT_EQ(partial.value("countText").toString(), "1/3 articles");
    EXPECT_EQ(partial.value("status").toString(), "partial");

    board->setStatusFilter(DeliveryPageModel::Delivered);
    EXPECT_EQ(ids(*board), QStringList{"order_done"});
    EXPECT_EQ(board->selectedId(), "order_done") << "the selection moves to the new list";
    EXPECT_EQ(board->countLine(), "2 a suivre • 1 livrees") << "counts ignore the status filter";
    // With the date filter off, tomorrow's order joins the two unfinished ones: 3 to follow, while
    // the delivered count stays at 1.
    board->setDateFilter(DeliveryPageModel::AllDates);
    board->setStatusFilter(DeliveryPageModel::Active);
    EXPECT_EQ(board->countLine(), "3 a suivre • 1 livrees");
    EXPECT_EQ(ids(*board).size(), 3);
}

// A ticked line redraws its own order's entry, in the fields it changed.
TEST_F(DeliveryModelsTest, ATickedLineRedrawsItsOrderOnly)
{
    seed(delivery("order_one", {}, 11));
    seed(delivery("order_two", {"a"}, 12));
    auto board = showBoard();
    ASSERT_TRUE(waitUntil([&] { return board->orders()->rowCount() == 2; }));
    // Attached once both rows are loaded, so the first fill is not recorded.
    testsupport::RowChanges changes(*board->orders());

    struct Case {
        QString order;
        QString line;
        QString reported;
    };
    // Going from 0 to 1 of 3 ticks turns order_one partial, so count and status both change.
    // order_two goes from 1 to 2 of 3 and stays partial, so its count alone does.
    for (const Case &c : {Case{"order_one", "a", "order_one:countText,status"}, Case{"order_two", "b", "order_two:countText"}}) {
        auto detail = showDetail(c.order);
        ASSERT_TRUE(waitUntil([&] { return !detail->detail().isEmpty(); }));
        detail->toggleLine(c.line, true);
        EXPECT_EQ(changes.awaitChanges(), QStringList{c.reported}) << c.order.toStdString();
    }
    EXPECT_EQ(changes.reshapes(), 0);
}

TEST_F(DeliveryModelsTest, NarrowWindowsOpenTheSheetOnATap)
{
    seed(delivery("order_one"));
    auto board = showBoard();
    ASSERT_TRUE(waitUntil([&] { return board->orders()->rowCount() == 1; }));
    QSignalSpy sheets(board.get(), &DeliveryPageModel::detailSheetRequested);
    struct Case {
        qreal width;
        bool wide;
    };
    // The limit is 760: 759 is narrow, 760 already wide. The same order is tapped in every round,
    // so a narrow tap asks for the sheet even when the selection does not change.
    for (const Case c : {Case{759, false}, Case{760, true}, Case{1280, true}, Case{300, false}}) {
        sheets.clear();
        board->setAvailableWidth(c.width);
        board->select("order_one");
        EXPECT_EQ(board->wide(), c.wide) << c.width;
        EXPECT_EQ(sheets.size(), c.wide ? 0 : 1) << c.width;
        EXPECT_EQ(board->selectedId(), "order_one");
    }
}

TEST_F(DeliveryModelsTest, TickingEveryLineDeliversTheOrderAndUntickingAllStartsAgain)
{
    seed(delivery("order_one", {"a"}));
    auto detail = showDetail("order_one");
    ASSERT_TRUE(waitUntil([&] { return !detail->detail().isEmpty(); }));
    EXPECT_EQ(detail->detail().value("pillText").toString(), "Partielle");
    EXPECT_EQ(detail->detail().value("subtitle").toString(), "Suivi livraison commande emporter");
    detail->toggleLine("b", true);
    // Waits until the tick on b has been acknowledged before ticking c, which completes 3 of 3.
    ASSERT_TRUE(waitUntil([&] { return m_device.shownMessages().size() == 1; }));
    detail->toggleLine("c", true);
    ASSERT_TRUE(waitUntil([&] { return detail->detail().value("pillText").toString() == "Livree"; }));
    // A delivered order locks its single ticks, yet setAll(false) below still clears them.
    EXPECT_FALSE(detail->detail().value("ticksEnabled").toBool());
    EXPECT_FALSE(detail->detail().value("confirmForm").toBool()) << "still open";
    detail->setAll(false);
    ASSERT_TRUE(waitUntil([&] { return detail->detail().value("pillText").toString() == "A livrer"; }));
    EXPECT_EQ(m_device.shownMessages(),
              (QStringList{"Article marque livre.", "Article marque livre.", "Livraison remise a zero."}));
}

TEST_F(DeliveryModelsTest, CheckFormAsksToCloseOrToTickEverything)
{
    // Fully ticked but not closed, so the main button checks rather than confirms, and pressing it
    // opens the dialog without a message.
    seed(delivery("order_open", {"a", "b", "c"}));
    auto detail = showDetail("order_open");
    ASSERT_TRUE(waitUntil([&] { return !detail->detail().isEmpty(); }));
    QSignalSpy dialogs(detail.get(), &DeliveryDetailModel::closeRequiredDialogRequested);
    EXPECT_EQ(detail->detail().value("mainLabel").toString(), "Verifier avant livraison");
    detail->pressMain();
    EXPECT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(m_device.shownMessages().isEmpty());

    // Closed and settled, one line left: the check form asks to tick it.
    auto settled = std::make_unique<DeliveryDetailModel>();
    settled->setScope(m_device.scope.get());
    // This order is not in storage; showOrder alone supplies it. With 2 of 3 lines ticked the
    // press stops at the missing tick, and the message is there at once, without a wait.
    settled->showOrder(closedAndPaid(delivery("order_closed", {"a", "b"})));
    settled->pressMain();
    EXPECT_EQ(m_device.shownMessages(), QStringList{"Veuillez cocher tous les articles."});
}

TEST_F(DeliveryModelsTest, ClosedSettledFullyTickedOrderIsConfirmed)
{
    const RoomTableState done = closedAndPaid(delivery("order_closed", {"a", "b", "c"}));
    // Stored and shown copies agree, so the confirmation finds the order closed when it is checked
    // against storage.
    seed(done);
    auto detail = std::make_unique<DeliveryDetailModel>();
    detail->setScope(m_device.scope.get());
    detail->showOrder(done);
    EXPECT_EQ(detail->detail().value("mainLabel").toString(), "Confirmer la livraison");
    detail->pressMain();
    ASSERT_TRUE(waitUntil([&] { return !m_device.shownMessages().isEmpty(); }));
    EXPECT_EQ(m_device.shownMessages(), QStringList{"Livraison confirmee."});
    EXPECT_TRUE(detail->detail().value("confirmForm").toBool()) << "the confirm form stays";
}

TEST_F(DeliveryModelsTest, ConfirmationRefusedAsNotClosedOpensTheDialog)
{
    // The copy shown says closed and paid; the stored order was reopened meanwhile.
    seed(delivery("order_reopened", {"a", "b", "c"}));
    auto detail = std::make_unique<DeliveryDetailModel>();
    detail->setScope(m_device.scope.get());
    detail->showOrder(closedAndPaid(delivery("order_reopened", {"a", "b", "c"})));
    QSignalSpy dialogs(detail.get(), &DeliveryDetailModel::closeRequiredDialogRequested);
    // The device's list has not loaded yet, so the copy given is what shows.
    ASSERT_TRUE(detail->detail().value("confirmForm").toBool());
    // The shown copy passes the form's own check; the refusal comes from the stored order, still
    // open, and reaches the model later, hence the wait.
    detail->pressMain();
    ASSERT_TRUE(waitUntil([&] { return dialogs.size() == 1; }));
    EXPECT_TRUE(m_device.shownMessages().isEmpty());
}

TEST_F(DeliveryModelsTest, TicksMadeAtOnceOnTwoDevicesBothStay)
{
    seed(delivery("order_shared"));
    BoardDevice other = makeBoardDevice(QStringLiteral("user-b"));
    auto detailA = showDetail("order_shared");
    auto detailB = std::make_unique<DeliveryDetailModel>();
    detailB->setScope(other.scope.get());
    detailB->setOrderId("order_shared");
    // Both details must have loaded before the first tick, so that the two devices start from the
    // same unticked order.
    ASSERT_TRUE(waitUntil([&] { return !detailA->detail().isEmpty() && !detailB->detail().isEmpty(); }));

    // No wait between the ticks: a and c come from one device, b from the other. A save that
    // overwrote the other device's ticks would leave fewer than 3 of 3, and the order would not
    // reach the delivered lists below.
    detailA->toggleLine("a", true);
    detailB->toggleLine("b", true);
    detailA->toggleLine("c", true);
    auto boardA = showBoard();
    auto boardB = std::make_unique<DeliveryPageModel>();
    boardB->setScope(other.scope.get());
    boardA->setStatusFilter(DeliveryPageModel::Delivered);
    boardB->setStatusFilter(DeliveryPageModel::Delivered);
    ASSERT_TRUE(waitUntil([&] {
        return ids(*boardA) == QStringList{"order_shared"} && ids(*boardB) == QStringList{"order_shared"};
    })) << ids(*boardA).join(',').toStdString() << " / " << ids(*boardB).join(',').toStdString();
    EXPECT_EQ(boardA->countLine(), "0 a suivre • 1 livrees");
    EXPECT_EQ(boardB->countLine(), "0 a suivre • 1 livrees");
}
