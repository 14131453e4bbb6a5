/*
 * Checks the actions that end, revive, copy or move a whole session: closing, reopening,
 * duplicating, turning into a quote, deleting, cancelling and attaching. Each test seeds the
 * store, runs an action and compares the returned message with what is stored afterwards. Several
 * tests freeze the controller's list and then change the store, to prove that the decision rests
 * on the stored session and not on what this device last saw. The last tests let transactions
 * fail, conflict or meet a change from another device, where a session must be written completely
 * or not at all.
 */
#include "controller_fixture.h"

#include "features/orders/application/payment_actions.h"
#include "features/orders/application/session_lifecycle_actions.h"
#include "features/orders/domain/store_errors.h"

#include <gmock/gmock.h>

using namespace orderstest;
using orders::OrderSessionKind;
using orders::RoomLineSendStatus;
using orders::RoomOrderLine;
using orders::RoomTableState;
using testsupport::runTask;

namespace {

// Lines sent only to this station do not hold up a closing while they are pending, unlike lines
// for the kitchen.
const QStringList kTill{QStringLiteral("caisse")};

RoomTableState closedTable(const QString &id, qint64 number = 1)
{
    // The closing time is fixed at 13:00, so a test can tell it from a time written later by the
    // clock.
    return openTable(id, number).copyWith({.isOpen = false, .isClosed = true, .closedAt = QDateTime(QDate(2026, 3, 14), QTime(13, 0))});
}

RoomTableState takeaway(const QString &id, qint64 number = 1)
{
    // openTable gives a dine-in session, so both the kind and the label have to be changed for the
    // two to agree.
    RoomTableState state = openTable(id, number);
    state.sessionKind = OrderSessionKind::takeaway;
    state.label = QStringLiteral("Emporte ") + QString::number(number);
    return state;
}

// Keeps the order of the lines, so comparing the result also checks where moved lines were placed.
QStringList lineIds(const QList<RoomOrderLine> &lines)
{
    QStringList ids;
    for (const RoomOrderLine &line : lines)
        ids.append(line.id);
    return ids;
}

// The members are built in the order declared, and each needs the one before: the controller uses
// the device, and the actions use the controller.
class LifecycleTest : public ControllerFixture {
protected:
    Device m_device = makeDevice();
    std::shared_ptr<orders::RoomOrderController> m_controller = makeController(m_device);
    orders::SessionLifecycleActions m_actions{m_controller};

    // The controller's list holds the session; later store changes stay unseen by it.
    void freezeListWith(const QString &id)
    {
        // Waiting comes first because disposing keeps whatever the list holds at that moment,
        // which could be a list without the session. A failed assertion ends only this helper, not
        // the test that called it.
        ASSERT_TRUE(waitUntil([&] {
            return std::any_of(m_controller->tables().cbegin(), m_controller->tables().cend(),
                               [&](const RoomTableState &t) { return t.id == id; });
        }));
        // After this the controller takes in no more snapshots, but its last list can still be
        // read by the actions.
        m_controller->dispose();
    }
};

} // namespace

TEST_F(LifecycleTest, CloseAnswersByWhatBlocksIt)
{
    using S = RoomLineSendStatus;
    // The first two cases are marked paid, so only their pending lines could block the closing.
    // The kitchen line does and the till line does not.
    const struct {
        const char *name;
        RoomTableState state;
        QString message;
        bool closes;
    } cases[] = {
        {"pending kitchen", openTable("t_a").copyWith({.lines = QList{productLine("l", 5, 1, {"cuisine"}, S::pending)},
                                                       .isPaid = true}),
         "Impossible de cloturer tant que des articles ne sont pas envoyes.", false},
        {"pending till", openTable("t_b").copyWith({.lines = QList{productLine("l", 5, 1, kTill, S::pending)},
                                                    .isPaid = true}),
         "Table cloturee et deplacee vers Caisse.", true},
        {"unpaid", tableWithTotal("t_c", 4.5), "Reglement incomplet : 4.50 EUR restent a encaisser.", false},
        {"takeaway", takeaway("t_d").copyWith({.isPaid = true}), "Commande a emporter cloturee et deplacee vers Caisse.",
         true},
        {"closed elsewhere", closedTable("t_e"), "Table cloturee et deplacee vers Caisse.", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        seed(c.state);
        EXPECT_EQ(runTask(m_actions.closeTable(c.state.id)), c.message);
        const auto state = stored(c.state.id);
        EXPECT_EQ(state->isClosed, c.closes);
        // A refused closing must leave the session open and without a closing time, not halfway
        // between the two.
        EXPECT_EQ(state->isOpen, !c.closes);
        EXPECT_EQ(state->closedAt.has_value(), c.closes);
    }
    EXPECT_EQ(lastAction("t_b"), "close_table");
    EXPECT_EQ(runTask(m_actions.closeTable("t_nowhere_x")), "Table introuvable.");
}

TEST_F(LifecycleTest, CloseChecksTheStoredSessionAgain)
{
    // The payment of 20 covers the total, so the frozen list shows a table that could be closed.
    orders::RoomPaymentEntry paid{.id = "p", .amount = 20, .methodKey = "cash"};
    seed(tableWithTotal("t_s", 20).copyWith({.payments = QList{paid}}));
    freezeListWith("t_s");
    // Another device removed the payment after this device's list was taken.
    seed(tableWithTotal("t_s", 20).copyWith({.revision = 3}));
    orders::SessionLifecycleActions stale(m_controller);
    // The amount is worked out from the stored session: 20 less no payments leaves 20.00. The list
    // alone would have allowed the closing.
    EXPECT_EQ(runTask(stale.closeTable("t_s")), "Reglement incomplet : 20.00 EUR restent a encaisser.");
    // Still the revision that was seeded, so the refusal wrote nothing.
    EXPECT_EQ(stored("t_s")->revision, 3);
}

TEST_F(LifecycleTest, ReopenClearsTheClosingTimeAndKeepsPayments)
{
    orders::RoomPaymentEntry paid{.id = "p", .amount = 12, .methodKey = "cash"};
    seed(closedTable("t_r").copyWith({.lines = QList{productLine("l", 12)}, .isPaid = true, .payments = QList{paid}}));
    seed(takeaway("t_open"));
    // Its content now belongs to another ticket, so a merged ticket is refused even though it is
    // closed.
    seed(closedTable("t_merged").copyWith({.mergedIntoTableId = QString("t_r")}));
    // The wording follows the kind: an open takeaway is a "commande", while the dine-in table
    // further down is a "table".
    EXPECT_EQ(runTask(m_actions.reopenClosedTable("t_open")), "Cette commande est deja ouverte.");
    EXPECT_EQ(runTask(m_actions.reopenClosedTable("t_merged")), "Impossible de rouvrir un ticket deja fusionne.");
    EXPECT_EQ(runTask(m_actions.reopenClosedTable("t_none_x")), "Ticket introuvable.");
    EXPECT_EQ(runTask(m_actions.reopenClosedTable("t_r")), "Table rouverte.");
    auto state = stored("t_r");
    EXPECT_TRUE(state->isOpen);
    EXPECT_FALSE(state->isClosed);
    EXPECT_EQ(state->closedAt, std::nullopt);
    // Reopening keeps the paid flag and the payment, which is why the table can be closed again
    // below without a new payment.
    EXPECT_TRUE(state->isPaid);
    EXPECT_EQ(state->payments.size(), 1);
    EXPECT_EQ(runTask(m_actions.reopenClosedTable("t_r")), "Cette table est deja ouverte.");

    m_clock->advance(std::chrono::minutes(40));
    EXPECT_EQ(runTask(m_actions.closeTable("t_r")), "Table cloturee et deplacee vers Caisse.");
    // The new closing time is 12:40, earlier than the 13:00 the ticket first had. The old value
    // was therefore replaced and not merely kept.
    EXPECT_EQ(stored("t_r")->closedAt, m_clock->now());
}

TEST_F(LifecycleTest, DuplicatesATicketsVisibleProductsAsNewPendingLines)
{
    // A separate line that takes back one of product p. It has its own line id but is given p's
    // item id and name, so that the two are counted together: 3 less 1 leaves 2.
    RoomOrderLine cancelled = productLine("c", 8, 1).copyWith({.lineType = orders::RoomOrderLineType::productCancellation});
    cancelled.itemId = "item_p";
    cancelled.name = "Plat p";
    RoomOrderLine supplement = productLine("s", 2).copyWith({.lineType = orders::RoomOrderLineType::supplementAddition});
    orders::RoomPaymentEntry paid{.id = "p", .amount = 16, .methodKey = "cash"};
    seed(closedTable("t_ticket").copyWith({.covers = 3, .lines = QList{productLine("p", 8, 3), cancelled, supplement},
                                           .tableNote = QString("Terrasse"), .customerName = QString("Durand"),
                                           .isPaid = true, .payments = QList{paid}, .discountAmount = 2}));
    const auto result = runTask(m_actions.duplicateClosedTicketAsNewSession("t_ticket"));
    EXPECT_EQ(result.message, QStringLiteral("Ticket duplique dans ") + result.state.displayLabel() + ".");
    const auto copy = stored(result.state.id);
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(*copy, result.state);
    // The cancellation is already taken off the quantity and the supplement is dropped, so three
    // lines become one.
    ASSERT_EQ(copy->lines.size(), 1);
    EXPECT_EQ(copy->lines[0].quantity, 2);
    EXPECT_NE(copy->lines[0].id, "p");
    // The copy has not been sent anywhere yet, so its line starts as pending whatever became of
    // the original.
    EXPECT_EQ(copy->lines[0].sendStatus, RoomLineSendStatus::pending);
    EXPECT_EQ(copy->covers, 3);
    EXPECT_EQ(copy->tableNote, "Terrasse");
    EXPECT_EQ(copy->customerName, "Durand");
    EXPECT_TRUE(copy->isOpen);
    // What belongs to the old bill is not carried over: the paid flag, the payment of 16 and the
    // discount of 2. Covers, note and customer name are.
    EXPECT_FALSE(copy->isPaid);
    EXPECT_TRUE(copy->payments.isEmpty());
    EXPECT_EQ(copy->discountAmount, 0);
    EXPECT_EQ(lastAction(copy->id), "duplicate_closed_ticket_as_new_session");
    // A missing ticket throws here, whereas closing or reopening one answers with a message.
    EXPECT_THROW(runTask(m_actions.duplicateClosedTicketAsNewSession("t_missing_x")), orders::StateError);
}

TEST_F(LifecycleTest, DuplicatesAQuoteWithEveryLineAndItsCustomer)
{
    orders::QuoteDocument quote;
    quote.id = "q1";
    // The name has to be trimmed. The phone is blank, so the number is taken from the quote's
    // source table instead.
    quote.customer = {.name = "  Martin ", .phone = " "};
    quote.sourceTable = openTable("t_quoted").copyWith(
        {.covers = 12,
         .lines = QList{productLine("a", 10, 2), productLine("b", 10).copyWith({.lineType = orders::RoomOrderLineType::productCancellation})},
         .customerPhone = QString("0612"), .quoteId = QString("q1")});
    const auto result = runTask(m_actions.duplicateQuoteAsNewSession(quote, OrderSessionKind::takeaway));
    EXPECT_EQ(result.message, "Devis repris en commande a emporter.");
    const auto copy = stored(result.state.id);
    EXPECT_EQ(copy->sessionKind, OrderSessionKind::takeaway);
    // Unlike a ticket, a quote is copied line by line: the cancellation stays a line of its own
    // and is not taken off the product.
    ASSERT_EQ(copy->lines.size(), 2);
    EXPECT_EQ(copy->lines[1].lineType, orders::RoomOrderLineType::productCancellation);
    for (const RoomOrderLine &line : copy->lines) {
        EXPECT_EQ(line.sendStatus, RoomLineSendStatus::pending);
        // Both lines need new ids, so that the copy's lines cannot be mistaken for those of the
        // quoted session.
        EXPECT_THAT(QStringList({"a", "b"}), ::testing::Not(::testing::Contains(line.id)));
    }
    EXPECT_EQ(copy->customerName, "Martin");
    EXPECT_EQ(copy->customerPhone, "0612");
    EXPECT_EQ(copy->covers, 12);
    // The source table pointed to quote q1. The new session must not, or it would pass for the one
    // that was quoted.
    EXPECT_EQ(copy->quoteId, std::nullopt);
    EXPECT_EQ(runTask(m_actions.duplicateQuoteAsNewSession(quote, OrderSessionKind::room)).message,
              "Devis repris en table.");
}

TEST_F(LifecycleTest, MarkConvertedToQuoteSetsTheSessionAside)
{
    orders::RoomPaymentEntry paid{.id = "p", .amount = 5, .methodKey = "cash"};
    seed(tableWithTotal("t_q", 20).copyWith({.isPaid = true, .paymentMethod = orders::RoomPaymentMethod::cash,
                                             .payments = QList{paid}}));
    // The quote id comes first and the table id second. Both are plain strings, so swapping them
    // would still compile.
    runTask(m_actions.markConvertedToQuote("q9", "t_q"));
    const auto state = stored("t_q");
    // Neither open nor closed is the state of a session set aside: it is no longer being served,
    // but it is not a closed ticket either.
    EXPECT_FALSE(state->isOpen || state->isClosed);
    EXPECT_EQ(state->quoteId, "q9");
    EXPECT_EQ(state->quotedAt, m_clock->now());
    // The payment data is cleared while the line stays, so the session keeps what was ordered but
    // no longer counts as paid.
    EXPECT_FALSE(state->isPaid);
    EXPECT_TRUE(state->payments.isEmpty());
    EXPECT_EQ(state->paymentMethod, std::nullopt);
    EXPECT_EQ(state->lines.size(), 1);
    EXPECT_EQ(lastAction("t_q"), "convert_order_to_quote");
}

TEST_F(LifecycleTest, DeleteEmptyTableDecidesOnTheStoredSession)
{
    seed(openTable("t_full").copyWith({.lines = QList{productLine("l", 5)}}));
    EXPECT_EQ(runTask(m_actions.deleteEmptyTable("t_full")), "Impossible de supprimer une table contenant des articles.");
    // Covers, a note and a phone number do not make a table full; only lines do. The deletion
    // clears these fields as well.
    seed(openTable("t_empty").copyWith({.covers = 2, .tableNote = QString("x"), .customerPhone = QString("06")}));
    EXPECT_EQ(runTask(m_actions.deleteEmptyTable("t_empty")), "Table annulee.");
    const auto state = stored("t_empty");
    // Deleting leaves the document in the store, neither open nor closed, with its details wiped.
    EXPECT_FALSE(state->isOpen || state->isClosed);
    EXPECT_EQ(state->covers, 0);
    EXPECT_EQ(state->tableNote, std::nullopt);
    EXPECT_EQ(state->customerPhone, std::nullopt);
    EXPECT_EQ(lastAction("t_empty"), "cancel_empty_table");
    seed(takeaway("t_take"));
    EXPECT_EQ(runTask(m_actions.deleteEmptyTable("t_take")), "Commande a emporter annulee.");
    EXPECT_EQ(runTask(m_actions.deleteEmptyTable("t_nowhere_x")), "Table introuvable.");

    // This device still sees the table empty; another device added a line meanwhile.
    seed(openTable("t_race"));
    seed(openTable("t_closed"));
    // Waits for the session seeded last, so that the list also holds t_race when it is frozen.
    freezeListWith("t_closed");
    seed(openTable("t_race").copyWith({.lines = QList{productLine("new", 5)}, .revision = 2}));
    seed(closedTable("t_closed"));
    orders::SessionLifecycleActions stale(m_controller);
    // The frozen list still shows an empty table. The stored one has a line, and that decides.
    EXPECT_EQ(runTask(stale.deleteEmptyTable("t_race")), "Impossible de supprimer une table contenant des articles.");
    EXPECT_EQ(lineIds(stored("t_race")->lines), QStringList{"new"});
    // A table closed in the meantime is refused too. Otherwise a closed ticket would be wiped as
    // if it were an unused table.
    EXPECT_EQ(runTask(stale.deleteEmptyTable("t_closed")), kClosedMessage);
    EXPECT_TRUE(stored("t_closed")->isClosed);
}

TEST_F(LifecycleTest, CancelTakeawayEmptiesTheStoredOrderAndKeepsItsPayments)
{
    seed(takeaway("t_tk").copyWith({.lines = QList{productLine("sent", 9)}, .customerName = QString("Lea")}));
    freezeListWith("t_tk");
    orders::RoomPaymentEntry paid{.id = "p", .amount = 4, .methodKey = "cash"};
    // The second line and the payment reach only the store, so the frozen list knows of neither.
    seed(takeaway("t_tk").copyWith({.lines = QList{productLine("sent", 9), productLine("added", 3)},
                                    .customerName = QString("Lea"), .payments = QList{paid}}));
    orders::SessionLifecycleActions stale(m_controller);
    EXPECT_EQ(runTask(stale.cancelTakeawayOrder("t_tk")), "Commande a emporter annulee.");
    const auto state = stored("t_tk");
    // Both lines are gone, including the one this device never saw, so the stored order was
    // emptied and not the listed one.
    EXPECT_TRUE(state->lines.isEmpty());
    EXPECT_EQ(state->customerName, std::nullopt);
    // Money already taken stays on record after the cancellation, and this payment too was unknown
    // to the list.
    EXPECT_EQ(state->payments.size(), 1);
    EXPECT_EQ(lastAction("t_tk"), "cancel_takeaway_order");
    EXPECT_EQ(runTask(stale.cancelTakeawayOrder("t_none_x")), "Commande introuvable.");
}

TEST_F(LifecycleTest, CancelOfADineInOrAClosedSession)
{
    seed(openTable("t_dine").copyWith({.lines = QList{productLine("l", 5)}}));
    // A dine-in session gets the answer of deleteEmptyTable, so a table with lines cannot be
    // emptied by way of the takeaway action.
    EXPECT_EQ(runTask(m_actions.cancelTakeawayOrder("t_dine")), "Impossible de supprimer une table contenant des articles.");
    // Closed on the stored side: refused with the guard's message, nothing written.
    RoomTableState closed = closedTable("t_tk2");
    closed.sessionKind = OrderSessionKind::takeaway;
    seed(closed.copyWith({.lines = QList{productLine("l", 5)}}));
    EXPECT_EQ(runTask(m_actions.cancelTakeawayOrder("t_tk2")), kClosedMessage);
    EXPECT_EQ(stored("t_tk2")->lines.size(), 1);
}

TEST_F(LifecycleTest, AttachMovesTheStoredLinesInOneWrite)
{
    orders::RoomPaymentEntry paid{.id = "p", .amount = 4, .methodKey = "cash"};
    seed(openTable("t_room", 4).copyWith({.lines = QList{productLine("r1", 5), productLine("r2", 5)}}));
    seed(takeaway("t_away", 7).copyWith({.lines = QList{productLine("a1", 1), productLine("a2", 2), productLine("a3", 3)},
                                         .customerName = QString(" Lea "), .customerPhone = QString("0612"),
                                         .payments = QList{paid}}));
    // The arguments are the wrong way round here: the room table comes first and the takeaway
    // second, and the kinds are checked.
    EXPECT_EQ(runTask(m_actions.attachTakeawayToRoomTable("t_away", "t_room")), "Operation invalide.");
    EXPECT_EQ(runTask(m_actions.attachTakeawayToRoomTable("t_room", "t_none_x")), "Table introuvable.");
    // The message names the customer, trimmed, and not the order's label. With no customer name
    // the label is used, as in the retry test below.
    EXPECT_EQ(runTask(m_actions.attachTakeawayToRoomTable("t_room", "t_away")), "Lea ajoutee a Table 4 - 12:00.");
    const auto room = stored("t_room");
    // The takeaway's lines are added behind the table's own and keep their order.
    EXPECT_EQ(lineIds(room->lines), (QStringList{"r1", "r2", "a1", "a2", "a3"}));
    EXPECT_TRUE(room->isOpen);
    const auto away = stored("t_away");
    EXPECT_TRUE(away->lines.isEmpty());
    EXPECT_FALSE(away->isOpen || away->isClosed);
    // The emptied takeaway keeps its phone number and its payment. Only the name is cleared, and
    // the link to the table tells where the lines went.
    EXPECT_EQ(away->customerPhone, "0612");
    EXPECT_EQ(away->customerName, std::nullopt);
    EXPECT_EQ(away->payments.size(), 1);
    EXPECT_EQ(away->mergedIntoTableId, "t_room");
    // Each session records its own action, though one call changed both.
    EXPECT_EQ(lastAction("t_room"), "attach_takeaway_to_room");
    EXPECT_EQ(lastAction("t_away"), "attach_takeaway_closed");
}

TEST_F(LifecycleTest, AttachThatFailsHalfwayWritesNeitherSession)
{
    seed(openTable("t_room", 4).copyWith({.lines = QList{productLine("r1", 5)}}));
    seed(takeaway("t_away", 7).copyWith({.lines = QList{productLine("a1", 1)}}));
    // The fault strikes only at the takeaway's document, so the table's side meets no error. If
    // the two were written separately, the table could gain a1 while the takeaway still held it.
    m_device.documents->setTransactionFault(testsupport::FaultyDocumentStore::Fault::unavailable, QStringLiteral("t_away"));
    EXPECT_ANY_THROW(runTask(m_actions.attachTakeawayToRoomTable("t_room", "t_away")));
    m_device.documents->setTransactionFault(testsupport::FaultyDocumentStore::Fault::none);
    EXPECT_EQ(lineIds(stored("t_room")->lines), QStringList{"r1"});
    EXPECT_EQ(lineIds(stored("t_away")->lines), QStringList{"a1"});
}

TEST_F(LifecycleTest, CustomerAndDeliverySettersOpenTheSession)
{
    // Seeded as not open, to show that filling in customer details is enough to open a session.
    seed(openTable("t_set").copyWith({.isOpen = false}));
    EXPECT_EQ(runTask(m_actions.setCustomerName("t_set", "  Durand ")).customerName, "Durand");
    // Only the outer spaces go; the one inside the number stays.
    EXPECT_EQ(runTask(m_actions.setCustomerPhone("t_set", " 06 12 ")).customerPhone, "06 12");
    const QDateTime at(QDate(2026, 3, 14), QTime(19, 30));
    const auto state = runTask(m_actions.setDeliveryAt("t_set", at));
    EXPECT_EQ(state.deliveryAt, at);
    EXPECT_TRUE(state.isOpen);
    // Spaces alone and an empty string both clear the field, so no blank text is stored as a name
    // or a number.
    EXPECT_EQ(runTask(m_actions.setCustomerName("t_set", "   ")).customerName, std::nullopt);
    EXPECT_EQ(runTask(m_actions.setCustomerPhone("t_set", "")).customerPhone, std::nullopt);
    EXPECT_EQ(stored("t_set")->customerName, std::nullopt);
    EXPECT_EQ(lastAction("t_set"), "set_customer_phone");
}

TEST_F(LifecycleTest, SaveTableTellsWhetherItWrote)
{
    seed(openTable("t_open"));
    seed(closedTable("t_closed"));
    // True means the session was written and false that it was refused. A caller has to look at
    // the result, since a refusal does not throw.
    EXPECT_TRUE(runTask(m_device.repository->saveTable(openTable("t_open").copyWith({.covers = 2}), "seed_again")));
    // The state passed in is open but the stored one is closed, and the stored one decides.
    // Otherwise a device with an old view could reopen a ticket just by saving it.
    EXPECT_FALSE(runTask(m_device.repository->saveTable(openTable("t_closed").copyWith({.covers = 2}), "seed_again")));
    EXPECT_EQ(stored("t_open")->covers, 2);
    EXPECT_EQ(stored("t_closed")->covers, 0);
    // The action name lifts the refusal: under the reopening action a closed session may be
    // written, even with a state that is itself still closed.
    EXPECT_TRUE(runTask(m_device.repository->saveTable(closedTable("t_closed"), "reopen_closed_table")));
}

TEST_F(LifecycleTest, AttachToATableClosedOnAnotherDeviceWritesNothing)
{
    Device second = makeDevice(QStringLiteral("user-2"));
    // The second device has its own controller, so freezing the first one's list does not affect
    // it.
    orders::SessionLifecycleActions deviceB(makeController(second));
    // The table must be ready to close for the other device to succeed, so its line is already
    // sent and it is marked paid.
    seed(openTable("t_room", 4).copyWith({.lines = QList{productLine("r1", 5, 1, kTill, RoomLineSendStatus::sentAll)},
                                          .isPaid = true}));
    seed(takeaway("t_away", 7).copyWith({.lines = QList{productLine("a1", 1)}}));
    // This has to come before the closing, so that the first device goes on seeing the table as
    // open.
    freezeListWith("t_away");
    EXPECT_EQ(runTask(deviceB.closeTable("t_room")), "Table cloturee et deplacee vers Caisse.");
    orders::SessionLifecycleActions deviceA(m_controller);
    EXPECT_EQ(runTask(deviceA.attachTakeawayToRoomTable("t_room", "t_away")), kClosedMessage);
    EXPECT_EQ(lineIds(stored("t_room")->lines), QStringList{"r1"});
    // The refusal concerns the table, but the takeaway must stay as it was too. Emptying it here
    // would lose its line.
    EXPECT_EQ(lineIds(stored("t_away")->lines), QStringList{"a1"});
    EXPECT_TRUE(stored("t_away")->isOpen);
}

TEST_F(LifecycleTest, RetriedWholeSessionChangesKeepTheirLastRun)
{
    std::shared_ptr<testsupport::FaultyDocumentStore> conflicting;
    const Device device = makeConflictingDevice(&conflicting);
    orders::SessionLifecycleActions actions(makeController(device));
    seed(openTable("t_room", 4).copyWith({.lines = QList{productLine("r1", 5)}}));
    seed(takeaway("t_away", 7).copyWith({.lines = QList{productLine("a1", 1), productLine("a2", 2)}}));
    // Two commits fail, so the change runs three times. Each run must start from the stored
    // sessions: adding to the result of the run before would repeat a1 and a2.
    conflicting->failNextCommits(2);
    EXPECT_EQ(runTask(actions.attachTakeawayToRoomTable("t_room", "t_away")), "Emporte 7 ajoutee a Table 4 - 12:00.");
    EXPECT_EQ(lineIds(stored("t_room")->lines), (QStringList{"r1", "a1", "a2"}));
    // The revision is 1 after three runs, so the two that failed left no trace.
    EXPECT_EQ(stored("t_room")->revision, 1);
    EXPECT_TRUE(stored("t_away")->lines.isEmpty());

    // The first run empties the table; its commit meets a line added meanwhile, so
    // the rerun refuses, and nothing is written.
    const RoomTableState withLine = openTable("t_kept").copyWith({.lines = QList{productLine("l", 5)}, .revision = 5});
    seed(openTable("t_kept"));
    conflicting->failNextCommits(1);
    // Runs between the failed commit and the rerun, which makes the rerun read a table that now
    // has a line.
    conflicting->onNextConflict([this, withLine]() -> QCoro::Task<void> {
        auto write = m_raw->set(tablePath("t_kept"), withLine.toMap());
        co_await write;
    });
    // The message comes from the rerun. Keeping the answer of the first run would report a table
    // as cancelled that is still there with its line.
    EXPECT_EQ(runTask(actions.deleteEmptyTable("t_kept")), "Impossible de supprimer une table contenant des articles.");
    EXPECT_EQ(stored("t_kept")->revision, 5);
    EXPECT_EQ(stored("t_kept")->lines.size(), 1);
}
