#pragma once

#include "features/printing/application/order_print_port.h"
#include "features/printing/application/order_print_queue_rules.h"
#include "features/printing/domain/print_job.h"

#include "platform/state/provider.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace orders {
class RoomOrderController;
}

namespace printing {

// The production rules of an order session, whatever screen asks: a send is refused
// while a ticket of the role is on its way or failed, a change replaces the tickets
// scheduled for later, a retried or claimed ticket moves the session. The lines of a
// printed ticket are marked sent by the room print service behind the port, once.
class OrderProductionService : public std::enable_shared_from_this<OrderProductionService> {
public:
    struct Collaborators {
        std::function<std::shared_ptr<OrderPrintPort>()> printer;
        std::function<std::shared_ptr<orders::RoomOrderController>()> controller;
        // This device's queued jobs of the session.
        std::function<QList<PrinterQueuedJob>(const QString &tableId)> queuedJobs;
        // The shared jobs as this device last saw them.
        std::function<QList<PrintJob>()> sharedJobs;
        std::function<Instant()> now;
    };

    struct ChangeOutcome {
        // False when the change was not run.
        bool ran = false;
        // What happened to the scheduled tickets; empty when none was replaced.
        QString message;
    };
    using Change = std::function<QCoro::Task<void>()>;
    // Asked before a change while tickets are scheduled: true to go on.
    using Confirm = std::function<QCoro::Task<bool>(bool regenerate)>;

    explicit OrderProductionService(Collaborators collaborators);

    // The message refusing a send while a print of the role is on its way or failed.
    std::optional<QString> blockMessage(PrinterRole role, const QString &tableId) const;
    QList<FailedPrintRetryCandidate> retryCandidates(PrinterRole role, const QString &tableId) const;
    // The tickets scheduled for later that a change of the session replaces.
    QList<PrinterQueuedJob> scheduledTickets(const QString &tableId) const;

    // The pending lines of the role, for the time chosen (now when none).
    QCoro::Task<QString> sendRole(orders::RoomTableState session, PrinterRole role, std::optional<Instant> at);
    // Every pending line to its printers.
    QCoro::Task<QString> sendAll(orders::RoomTableState session, std::optional<Instant> at);
    QCoro::Task<QString> claimSuite(orders::RoomTableState session);
    // The failed tickets of the role printed again; each confirmed one marks its own lines.
    QCoro::Task<QString> retryFailed(QString tableId, PrinterRole role);
    // The failed tickets of both roles, bar first, with one message for them all.
    QCoro::Task<QString> retryAllFailed(QString tableId);
    QCoro::Task<QString> printScheduledNow(QString tableId);
    QCoro::Task<QString> printNote(orders::RoomTableState session, bool duplicate);

    // Runs the change; the tickets scheduled before it are then laid out again from the
    // session as changed, for the same time, or cancelled when `regenerate` is false or the
    // session has nothing left to make. They follow the change even when the screen that
    // asked for it is gone: a cancelled order must not print its scheduled ticket.
    QCoro::Task<ChangeOutcome> applyChange(QString tableId, Change change, bool regenerate, Confirm confirm);

private:
    using Self = std::shared_ptr<OrderProductionService>;

    QCoro::Task<QString> retryEach(QString tableId,
                                   QList<std::pair<PrinterRole, QList<FailedPrintRetryCandidate>>> failed);

    Collaborators m_c;
};

extern const state::Provider<std::shared_ptr<OrderProductionService>> orderProductionServiceProvider;

} // namespace printing
