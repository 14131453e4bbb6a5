/*
 * Checks how the repository guards, numbers and saves single table sessions. States are usually
 * seeded through the store with the action "seed", changed through the repository, then compared
 * with the returned state and the stored document. A closed session takes only certain action
 * keys, and the check holds inside the transaction too, so a session closed meanwhile by another
 * device is left alone. Numbering calls turn cloud failures and timeouts into an empty result,
 * while other errors reach the caller. The fixture's fake clock and faulty document store let the
 * tests place a race, an outage or a timeout exactly where they need it.
 */
#include "support/orders_fixture.h"

#include "features/orders/application/sensitive_action_guard_service.h"
#include "features/orders/domain/store_errors.h"
#include "support/run_task.h"

#include <gmock/gmock.h>

using namespace orderstest;
using orders::RoomOrdersSensitiveAction;
using orders::RoomTableState;
using testsupport::runTask;

namespace {

class RepositoryTest : public OrdersFixture {
protected:
    Device m_device = makeDevice();

    // Replaces whatever is stored with the given state. It calls the store directly, where the
    // closed-session check of the repository does not stop the "seed" action, so a closed session
    // can be seeded again. The revision is counted by the store, and the returned state carries
    // it.
    RoomTableState store(const RoomTableState &state)
    {
        return runTask(m_device.store->mutateTable(QStringLiteral("seed"), state, state.id,
                                                   [state](const RoomTableState &) { return state; }));
    }
    // Goes through the repository, so the write guard applies. When the action is refused, the
    // returned state is the stored one without the note.
    RoomTableState noteChange(const QString &action, const QString &id, const QString &note)
    {
        return runTask(m_device.repository->updateTable(action, id, [note](const RoomTableState &s) {
            return s.copyWith({.tableNote = note});
        }));
    }
};

// With alsoOpen the state contradicts itself, being open and closed at once, which the guard
// treats differently from a plain closed session.
RoomTableState closed(const QString &id, bool alsoOpen = false)
{
    RoomTableState state = openTable(id);
    state.isOpen = alsoOpen;
    state.isClosed = true;
    return state;
}

} // namespace

TEST_F(RepositoryTest, ClosedSessionAcceptsOnlyItsTwelveActionKeys)
{
    // The twelve keys plus one padded with spaces. The padding is ignored when the key is checked,
    // but lastAction keeps the text as it was passed.
    const QStringList accepted{
        QStringLiteral("reopen_closed_table"),   QStringLiteral("record_payment"),
        QStringLiteral("mark_paid"),             QStringLiteral("mark_unpaid"),
        QStringLiteral("apply_discount_amount"), QStringLiteral("apply_discount_percent"),
        QStringLiteral("clear_discount"),        QStringLiteral("toggle_delivery_line"),
        QStringLiteral("toggle_delivery_all"),   QStringLiteral("confirm_delivery"),
        QStringLiteral("print_final_receipt"),   QStringLiteral("report_finalization"),
        QStringLiteral("  record_payment  "),
    };
    // The upper-case key shows that case counts, and the last entry is a null string.
    const QStringList refused{QStringLiteral("set_table_note"), QStringLiteral("close_table"),
                              QStringLiteral("assign_order_numbers"), QStringLiteral("RECORD_PAYMENT"),
                              QString()};
    const QString id = QStringLiteral("table_closed");
    for (const QString &action : accepted + refused) {
        SCOPED_TRACE(action.toStdString());
        // Seeding anew on every pass clears the note left by the pass before. Without it, a
        // refused action would find "ecrit" already there and look as if it had been written.
        const RoomTableState before = store(closed(id));
        const RoomTableState after = noteChange(action, id, QStringLiteral("ecrit"));
        const bool written = accepted.contains(action);
        EXPECT_EQ(after.tableNote == QStringLiteral("ecrit"), written);
        EXPECT_EQ(after.revision, before.revision + (written ? 1 : 0));
        const docdb::Map raw = readRaw(tablePath(id)).data;
        EXPECT_EQ(raw.value(QStringLiteral("lastAction")), docdb::Value(written ? action : QStringLiteral("seed")));
        if (!written) {
            // A refusal is not an exception: the caller gets the current session back unchanged
            // and must compare, or ask evaluateWriteGuard, to learn that nothing was written.
            EXPECT_EQ(after, before);
            const auto guard = runTask(m_device.repository->evaluateWriteGuard(action, id));
            EXPECT_FALSE(guard.allowed);
            EXPECT_EQ(guard.message,
                      QStringLiteral("Cette commande est deja cloturee dans Firestore et ne peut pas etre modifiee."));
            EXPECT_EQ(guard.reason, orders::RoomOrdersWriteGuardBlockReason::closedRemotely);
            EXPECT_EQ(guard.remoteState, before);
        }
    }
}

TEST_F(RepositoryTest, SessionBothOpenAndClosedOrMissingAcceptsAnyAction)
{
    // Only closed and not open counts as closed here, so the open flag lets an ordinary action
    // such as set_table_note through.
    store(closed(QStringLiteral("table_both"), true));
    EXPECT_EQ(noteChange(QStringLiteral("set_table_note"), QStringLiteral("table_both"), QStringLiteral("ok")).tableNote,
              QStringLiteral("ok"));
    // With no stored session there is nothing to protect: the write is allowed and remoteState
    // stays empty.
    const auto guard = runTask(m_device.repository->evaluateWriteGuard(QStringLiteral("close_table"),
                                                                       QStringLiteral("table_none")));
    EXPECT_TRUE(guard.allowed);
    EXPECT_EQ(guard.remoteState, std::nullopt);
}

TEST_F(RepositoryTest, SessionClosedByAnotherDeviceAfterTheGuardReadIsNotWritten)
{
    const QString id = QStringLiteral("table_race");
    store(openTable(id));
    Device other = makeDevice(QStringLiteral("user-2"));
    // The other device closes the session between this device's guard read and its transaction.
    m_device.documents->runBeforeNextTransactionRead(id, [other, id]() -> QCoro::Task<void> {
        auto close = other.repository->updateTable(QStringLiteral("close_table"), id, [](const RoomTableState &s) {
            return s.copyWith({.isOpen = false, .isClosed = true});
        });
        co_await close;
    });
    const RoomTableState result = noteChange(QStringLiteral("set_table_note"), id, QStringLiteral("perdu"));
    EXPECT_TRUE(result.isClosed);
    EXPECT_EQ(result.tableNote, std::nullopt);
    // Seeding gives revision 1 and the other device's closing gives 2. A note written on top would
    // have made it 3.
    EXPECT_EQ(result.revision, 2);
    const auto stored = runTask(m_device.repository->readTable(id));
    EXPECT_EQ(stored, result);
    EXPECT_EQ(readRaw(tablePath(id)).data.value(QStringLiteral("lastAction")), docdb::Value(QStringLiteral("close_table")));
}

TEST_F(RepositoryTest, MissingSessionStartsFromTheFallbackNumberedByTheIdsTrailingDigits)
{
    // The digits at the end of the id give the number: table_x7 gives 7. A result of 0 keeps the
    // id itself as label, whether the digits are zeros, absent or too many: twenty nines exceed
    // the largest qint64, which has 19 digits.
    const struct {
        QString id;
        QString label;
        qint64 number;
    } cases[] = {
        {QStringLiteral("table_x7"), QStringLiteral("Commande 7"), 7},
        {QStringLiteral("table_12"), QStringLiteral("Commande 12"), 12},
        {QStringLiteral("table_00"), QStringLiteral("table_00"), 0},
        {QStringLiteral("table_abc"), QStringLiteral("table_abc"), 0},
        {QStringLiteral("table_99999999999999999999"), QStringLiteral("table_99999999999999999999"), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        const RoomTableState created = noteChange(QStringLiteral("set_table_note"), c.id, QStringLiteral("n"));
        EXPECT_EQ(created.label, c.label);
        EXPECT_EQ((std::tuple{created.displayNumber, created.continuousNumber, created.dailyNumber}),
                  (std::tuple{c.number, c.number, c.number}));
        // The fallback session is not open, yet it is written, and its first write gives revision
        // 1.
        EXPECT_FALSE(created.isOpen);
        EXPECT_EQ(created.revision, 1);
        EXPECT_TRUE(readRaw(tablePath(c.id)).exists);
    }
}

TEST_F(RepositoryTest, SaveTableOverwritesWithTheCallersState)
{
    const QString id = QStringLiteral("table_save");
    store(openTable(id));
    RoomTableState mine = openTable(id);
    mine.covers = 6;
    // The caller's revision is ignored. The stored one goes from 1 to 2, while covers is taken
    // from the caller.
    mine.revision = 99;
    runTask(m_device.repository->saveTable(mine, QStringLiteral("cancel_empty_table")));
    const auto stored = runTask(m_device.repository->readTable(id));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->covers, 6);
    EXPECT_EQ(stored->revision, 2);
}

TEST_F(RepositoryTest, NumberingCallsGiveNothingInsteadOfFailing)
{
    const auto builder = [](orders::NumberedTableNumbers n) { return openTable(QStringLiteral("t"), n.dailyNumber); };
    const QString key = QStringLiteral("2026-03-14-midi");
    using Kind = orders::OrderSessionKind;
    // Blank scope or service key: no cloud access at all.
    EXPECT_EQ(runTask(m_device.repository->createNumberedOrder(builder, QStringLiteral(" "), key, Kind::room,
                                                               QStringLiteral("t"))),
              std::nullopt);
    EXPECT_EQ(runTask(m_device.repository->reserveOrderNumbers(key, QStringLiteral(" "), Kind::room)), std::nullopt);
    EXPECT_EQ(m_device.documents->transactionReads(QString()), 0);

    // The fault hits transaction reads of sync_counters. Both calls must turn it into an empty
    // result instead of throwing.
    m_device.documents->setTransactionFault(testsupport::FaultyDocumentStore::Fault::unavailable, QStringLiteral("sync_counters"));
    EXPECT_EQ(runTask(m_device.repository->createNumberedOrder(builder, key, key, Kind::room, QStringLiteral("t"))),
              std::nullopt);
    EXPECT_EQ(runTask(m_device.repository->reserveOrderNumbers(key, key, Kind::room)), std::nullopt);

    // The fault has to be lifted first, or the next calls would also come back empty and prove
    // nothing.
    m_device.documents->setTransactionFault(testsupport::FaultyDocumentStore::Fault::none);
    // The space before the first key does no harm: the reservation holds the key without it.
    const auto reservation = runTask(m_device.repository->reserveOrderNumbers(QStringLiteral(" ") + key, key, Kind::takeaway));
    EXPECT_EQ(reservation, (orders::OrderNumberReservation{1, 1, key}));
    // Errors that are not the cloud's reach the caller.
    store(openTable(QStringLiteral("taken")));
    // The id is already in use by a stored session, which is a StateError and not a cloud error,
    // so it is not turned into an empty result.
    EXPECT_THROW(runTask(m_device.repository->createNumberedOrder(builder, key, key, Kind::room, QStringLiteral("taken"))),
                 orders::StateError);
}

TEST_F(RepositoryTest, NumberingCallsGiveUpAfterEightSeconds)
{
    m_device.documents->setTransactionFault(testsupport::FaultyDocumentStore::Fault::hang, QStringLiteral("sync_counters"));
    const QString key = QStringLiteral("2026-03-14-midi");
    const auto builder = [](orders::NumberedTableNumbers n) { return openTable(QStringLiteral("t"), n.dailyNumber); };
    // The outer optional tells whether the call has ended, the inner one what it gave. An ended
    // call without a result is thus told apart from one still waiting.
    std::optional<std::optional<RoomTableState>> created;
    std::optional<std::optional<orders::OrderNumberReservation>> reserved;
    auto creating = storeInto(m_device.repository->createNumberedOrder(builder, key, key,
                                                                       orders::OrderSessionKind::room,
                                                                       QStringLiteral("t")),
                              &created);
    auto reserving =
        storeInto(m_device.repository->reserveOrderNumbers(key, key, orders::OrderSessionKind::room), &reserved);
    // Both calls must be stuck in their counter read before the clock moves, so that the eight
    // seconds are measured with both of them waiting.
    ASSERT_TRUE(waitUntil([&] { return m_device.documents->transactionReads(QStringLiteral("sync_counters")) == 2; }));
    // 7999 ms is one short of the limit, and the next millisecond reaches 8000. The fake clock
    // makes this exact without any real waiting.
    m_clock->advance(std::chrono::milliseconds(7999));
    EXPECT_FALSE(created.has_value());
    m_clock->advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return created.has_value() && reserved.has_value(); }));
    EXPECT_EQ(*created, std::nullopt);
    EXPECT_EQ(*reserved, std::nullopt);
    // The calls gave up while their reads were still hanging, so the reads are let go here, once
    // the results are checked.
    m_device.documents->releaseHungReads();
}

TEST_F(RepositoryTest, SensitiveActionsAreCheckedOnTheFreshSession)
{
    using Action = RoomOrdersSensitiveAction;
    // An open session with a line for the kitchen printer that has not been sent, which blocks
    // closing.
    RoomTableState pendingKitchen = openTable(QStringLiteral("pending"));
    orders::RoomOrderLine line;
    line.id = QStringLiteral("l1");
    line.printerRoles = {QStringLiteral("cuisine")};
    pendingKitchen.lines = {line};
    RoomTableState takeaway = openTable(QStringLiteral("takeaway"));
    takeaway.sessionKind = orders::OrderSessionKind::takeaway;
    // Neither open nor closed. Reopening it is still refused as already open, so the check looks
    // for a closed session and not for an open flag.
    RoomTableState idle = openTable(QStringLiteral("idle"));
    idle.isOpen = false;
    // Closed like the plain case, but the merge target makes reopening impossible.
    RoomTableState merged = closed(QStringLiteral("merged"));
    merged.mergedIntoTableId = QStringLiteral("table_other");
    // The id "missing" used below is left out on purpose, to reach the not-found answer.
    for (const RoomTableState &state : {pendingKitchen, takeaway, idle, merged, closed(QStringLiteral("closed")),
                                        openTable(QStringLiteral("open"))})
        store(state);

    const QString blocked = QStringLiteral("Cette commande est deja cloturee dans Firestore et ne peut pas etre modifiee.");
    const struct {
        Action action;
        QString id;
        QString message; // empty: allowed
    } cases[] = {
        {Action::payment, QStringLiteral("missing"), QStringLiteral("Commande introuvable dans Firestore.")},
        {Action::closeOrder, QStringLiteral("pending"),
         QStringLiteral("Impossible de cloturer tant que des articles ne sont pas envoyes.")},
        {Action::closeOrder, QStringLiteral("open"), QString()},
        {Action::closeOrder, QStringLiteral("closed"), blocked},
        {Action::reopen, QStringLiteral("open"), QStringLiteral("Cette table est deja ouverte.")},
        {Action::reopen, QStringLiteral("idle"), QStringLiteral("Cette table est deja ouverte.")},
        {Action::reopen, QStringLiteral("takeaway"), QStringLiteral("Cette commande est deja ouverte.")},
        {Action::reopen, QStringLiteral("merged"), QStringLiteral("Impossible de rouvrir un ticket deja fusionne.")},
        {Action::reopen, QStringLiteral("closed"), QString()},
        {Action::payment, QStringLiteral("closed"), QString()},
        {Action::finalReceipt, QStringLiteral("open"), QStringLiteral("Cloturez la commande avant le ticket final.")},
        {Action::finalReceipt, QStringLiteral("closed"), QString()},
        {Action::reportFinalization, QStringLiteral("open"),
         QStringLiteral("Cloturez la commande avant la finalisation du rapport.")},
        {Action::cancelTakeawayOrder, QStringLiteral("closed"), blocked},
    };
    // The service receives its check as a function, so the cases run through it down to the
    // repository and the stored sessions.
    orders::SensitiveActionGuardService guard([repository = m_device.repository](Action action, QString id) {
        return repository->evaluateSensitiveActionGuard(action, std::move(id));
    });
    for (const auto &c : cases) {
        SCOPED_TRACE((QString::number(int(c.action)) + QLatin1Char(' ') + c.id).toStdString());
        const auto result = runTask(guard.evaluate(c.action, c.id));
        // Comparing the whole result also proves that an allowed action carries no message.
        EXPECT_EQ(result, (orders::RoomOrdersSensitiveActionGuardResult{c.message.isEmpty(), c.message}));
    }
}
