/*
 * Stands in for the printers behind the order page: it appends what each call hands over to public
 * lists and builds its answers from public fields that a test sets. The role and batch prints
 * share one path: record the call, await whilePrinting, build the answer, then let markConfirmed
 * write the sent marks through marksWith. Replacing scheduled prints also ends in markConfirmed,
 * while the suite claim, the receipt, the retry and the table-wide calls only answer.
 */
#pragma once

#include "features/orders/application/room_order_print_actions.h"
#include "features/printing/application/order_print_port.h"

#include "platform/docdb/cloud_error.h"

#include <QCoroTimer>

#include <functional>

namespace orderstest {

// Prints nothing: records what the order page hands over and answers as told. Each
// answer can run a step first (another device writing, say) while the page waits. Like
// the room print service, it marks the lines of the tickets it confirms as sent, through
// the controller it is given.
class RecordingPrintPort final : public printing::OrderPrintPort {
public:
    // Without a controller markConfirmed returns at once, so prints are recorded and answered but
    // no line is marked.
    explicit RecordingPrintPort(std::shared_ptr<orders::RoomOrderController> marksWith = nullptr)
        : marksWith(std::move(marksWith))
    {
    }

    std::shared_ptr<orders::RoomOrderController> marksWith;
    // Holds the ids rather than the lines, so a record still shows what was handed over after the
    // session has changed.
    struct RoleCall {
        QStringList lineIds;
        catalog::PrinterRole role = catalog::PrinterRole::cuisine;
        std::optional<printing::Instant> scheduledAt;
    };

    QList<RoleCall> roleCalls;
    // Grows together with batchSchedules: entry i of both lists belongs to the same batch call, an
    // empty batch included.
    QList<QStringList> batchCalls;
    QList<std::optional<printing::Instant>> batchSchedules;
    QStringList retried;
    QList<QStringList> replacements;
    QStringList cancelled;
    int cashReceipts = 0;
    // Thrown by the note's print (the server away, say).
    std::optional<docdb::CloudError> cashReceiptError;
    // Answered by every role print; "printer_job_scheduled" or a failure as needed.
    std::optional<QString> roleCode;
    // Goes with roleCode into the check for a confirmed print, so together they decide whether
    // lines are marked. The message text stays the same when this is false.
    bool roleSuccess = true;
    // Keyed by job id; a job without an entry gets the successful answer written in retryJob.
    QHash<QString, printing::PrinterConnectionTestResult> retryResults;
    // Runs once for each role print and each batch, and is skipped when unset. The other calls
    // don't run it.
    std::function<QCoro::Task<void>()> whilePrinting;
    QList<printing::PrinterQueuedJob> queued;

    QCoro::Task<printing::RoomPrintRoleResult> printKitchenOrBar(QList<orders::RoomOrderLine> lines,
                                                                 catalog::PrinterRole role, orders::RoomTableState session,
                                                                 std::optional<printing::Instant> scheduledAt) override
    {
        // Recorded before the wait, so the step in whilePrinting already finds this call in
        // roleCalls.
        roleCalls.append({ids(lines), role, scheduledAt});
        if (whilePrinting)
            co_await whilePrinting();
        // Built after the wait, so the step can still change roleSuccess or roleCode for this very
        // print.
        const auto result = roleResult(role);
        // Marks the lines as handed over at the call, not as they stand after the wait. Awaiting
        // it here means the marks are done before the page gets its answer.
        co_await markConfirmed(session.id, result, lines);
        co_return result;
    }
    QCoro::Task<printing::RoomPrintBatchResult> printAllPending(QList<orders::RoomOrderLine> lines,
                                                                std::optional<printing::Instant> scheduledAt,
                                                                orders::RoomTableState session) override
    {
        batchCalls.append(ids(lines));
        batchSchedules.append(scheduledAt);
        if (whilePrinting)
            co_await whilePrinting();
        // An empty batch has by now been recorded and has run the step; it answers with a message
        // and no results.
        if (lines.isEmpty())
            co_return printing::RoomPrintBatchResult{{}, QStringLiteral("Aucune ligne en attente a imprimer.")};
        printing::RoomPrintBatchResult batch;
        // Bar comes before cuisine, and a role without lines gives no result. With one line for
        // both roles and one for cuisine only, the bar ticket has one line, the cuisine ticket
        // two, and the joined message names bar first.
        for (const auto role : {catalog::PrinterRole::bar, catalog::PrinterRole::cuisine})
            if (const auto routed = routedTo(lines, role); !routed.isEmpty()) {
                batch.results.append(roleResult(role));
                co_await markConfirmed(session.id, batch.results.last(), routed);
            }
        QStringList messages;
        for (const auto &result : batch.results)
            messages << result.message;
        batch.message = messages.join(QLatin1Char(' '));
        co_return batch;
    }
    QCoro::Task<printing::RoomPrintRoleResult> printSuiteClaim(orders::RoomTableState) override
    {
        co_return roleResult(catalog::PrinterRole::cuisine);
    }
    QCoro::Task<QString> printCashReceipt(orders::RoomTableState, bool) override
    {
        // Counted before the throw, so a failed attempt counts as well.
        ++cashReceipts;
        if (cashReceiptError)
            throw *cashReceiptError;
        co_return QStringLiteral("Note imprimee.");
    }
    QCoro::Task<printing::RoomPrintBatchResult> replaceScheduledProductionPrints(
        QList<printing::PrinterQueuedJob> jobs, orders::RoomTableState session) override
    {
        // One entry for each call, whatever the number of jobs, holding the ids of all the
        // session's lines.
        replacements.append(ids(session.lines));
        printing::RoomPrintBatchResult batch;
        for (const auto &job : jobs) {
            // Success is false but the code says the job is scheduled, so isConfirmedPrintOutcome
            // has to judge by both whether the lines get marked.
            batch.results.append({job.role, false, QStringLiteral("Programme."), QStringLiteral("printer_job_scheduled")});
            co_await markConfirmed(session.id, batch.results.last(), routedTo(session.lines, job.role));
        }
        batch.message = QStringLiteral("Impression programmee mise a jour.");
        co_return batch;
    }
    QCoro::Task<printing::PrinterConnectionTestResult> retryJob(QString jobId) override
    {
        retried.append(jobId);
        co_return retryResults.value(jobId, {true, QStringLiteral("Imprime."), std::nullopt, 1});
    }
    QCoro::Task<printing::PrinterConnectionTestResult> printScheduledJobsNowForTable(QString) override
    {
        co_return printing::PrinterConnectionTestResult{true, QStringLiteral("Impression programmee lancee maintenant.")};
    }
    QCoro::Task<int> cancelScheduledJobsForTable(QString tableId) override
    {
        cancelled.append(tableId);
        co_return 1;
    }

private:
    // Keeps the order of the lines; a line carrying several roles is routed to each of them, and
    // one carrying none to neither.
    static QList<orders::RoomOrderLine> routedTo(const QList<orders::RoomOrderLine> &lines, catalog::PrinterRole role)
    {
        QList<orders::RoomOrderLine> routed;
        for (const auto &line : lines)
            if (line.printerRoles.contains(role.storageValue()))
                routed.append(line);
        return routed;
    }
    // Takes its arguments by value because a coroutine outlives the caller's expression: the
    // copies stay valid across the wait.
    QCoro::Task<void> markConfirmed(QString tableId, printing::RoomPrintRoleResult result,
                                    QList<orders::RoomOrderLine> lines)
    {
        if (!marksWith || !printing::isConfirmedPrintOutcome({.success = result.success, .code = result.code}))
            co_return;
        orders::RoomOrderPrintActions actions(marksWith);
        co_await actions.markPendingLineIdsForRoleAsSent(tableId, ids(lines), result.role);
    }
    static QStringList ids(const QList<orders::RoomOrderLine> &lines)
    {
        QStringList list;
        for (const auto &line : lines)
            list << line.id;
        return list;
    }
    printing::RoomPrintRoleResult roleResult(catalog::PrinterRole role) const
    {
        // A role other than bar is labelled cuisine.
        const QString label = role == catalog::PrinterRole::bar ? QStringLiteral("bar") : QStringLiteral("cuisine");
        return {role, roleSuccess, QStringLiteral("Ticket ") + label + QStringLiteral(" envoye."), roleCode};
    }
};

} // namespace orderstest
