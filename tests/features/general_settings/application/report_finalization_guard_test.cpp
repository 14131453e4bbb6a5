/*
 * Checks the guard's verdict on a list of table sessions: whether the report may be finalised, the
 * message to show, and the counts of open tables and pending lines. The sessions come from a
 * callback that returns a coroutine task, so the cases feed them in without a store. A second test
 * lets that callback fail and expects the error itself, not a verdict.
 */
#include "features/general_settings/application/report_finalization_guard_service.h"

#include "platform/docdb/cloud_error.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using general_settings::ReportFinalizationGuardResult;
using general_settings::ReportFinalizationGuardService;
using orders::RoomLineSendStatus;
using orders::RoomTableState;

namespace {

RoomTableState session(bool open, QList<RoomLineSendStatus> lines, qint64 covers = 0)
{
    RoomTableState state;
    state.isOpen = open;
    state.isClosed = !open;
    state.covers = covers;
    for (const auto status : lines) {
        orders::RoomOrderLine line;
        line.name = QStringLiteral("Plat");
        line.sendStatus = status;
        state.lines << line;
    }
    return state;
}

// An order turned into a quote while a line was still waiting to be sent.
RoomTableState quoted()
{
    // Clearing isClosed leaves a session that is neither open nor closed, so only the quote id
    // tells what became of it. Its pending line must not block the report.
    RoomTableState state = session(false, {RoomLineSendStatus::pending});
    state.isClosed = false;
    state.quoteId = QStringLiteral("quote-1");
    return state;
}

// Takes the list by value so that the coroutine frame owns it and it cannot dangle while the task
// is alive.
QCoro::Task<QList<RoomTableState>> ready(QList<RoomTableState> sessions)
{
    co_return sessions;
}

TEST(ReportFinalizationGuardTest, OpenTablesComeFirstThenPendingLines)
{
    using enum RoomLineSendStatus;
    // An open table counts once it has lines or covers: with neither it is ignored, with 2 covers
    // and no line it blocks. In the third case the open tables hold 2 and 1 pending lines, giving
    // 2 tables and 3 lines; the message names the tables only, yet both counts are filled in.
    const struct {
        QList<RoomTableState> sessions;
        ReportFinalizationGuardResult expected;
    } cases[] = {
        {{}, {true, QStringLiteral("Rapport pret a finaliser."), 0, 0}},
        {{session(true, {})}, {true, QStringLiteral("Rapport pret a finaliser."), 0, 0}},
        {{session(true, {pending, pending}), session(true, {pending, sentAll}), session(false, {sentKitchen})},
         {false, QStringLiteral("2 table(s) encore ouverte(s). Cloturez-les avant de finaliser."), 2, 3}},
        {{session(true, {}, 2)}, {false, QStringLiteral("1 table(s) encore ouverte(s). Cloturez-les avant de finaliser."), 1, 0}},
        {{session(false, {pending})},
         {false, QStringLiteral("1 ligne(s) encore en attente d envoi. Envoyez-les avant de finaliser."), 0, 1}},
        {{quoted()}, {true, QStringLiteral("Rapport pret a finaliser."), 0, 0}},
        {{quoted(), session(false, {pending})},
         {false, QStringLiteral("1 ligne(s) encore en attente d envoi. Envoyez-les avant de finaliser."), 0, 1}},
    };
    for (const auto &c : cases) {
        const ReportFinalizationGuardService service([sessions = c.sessions] { return ready(sessions); });
        EXPECT_EQ(testsupport::runTask(service.evaluate()), c.expected) << c.expected.message.toStdString();
    }
}

TEST(ReportFinalizationGuardTest, AFailedReadReachesTheCaller)
{
    // The unreachable co_return makes this lambda a coroutine, so the exception is kept in the
    // task and rethrown when it is awaited, not at the call.
    const ReportFinalizationGuardService service([]() -> QCoro::Task<QList<RoomTableState>> {
        throw docdb::CloudError::store(QStringLiteral("unavailable"), QStringLiteral("hors ligne"));
        co_return {};
    });
    EXPECT_THROW(testsupport::runTask(service.evaluate()), docdb::CloudError);
}

} // namespace
