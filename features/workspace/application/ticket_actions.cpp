/*
 * Carries out what a user can do with a ticket: duplicate it, reopen it, discount it, mark it paid
 * or unpaid, share it, print it or retry its failed prints. An action takes the session by value,
 * hands it or its id to a service, and reports through show, which drops the text once the page is
 * gone. Discounts and payments share the path through showAnswer, and both retry actions share
 * retryFailedJobs. Coroutines that wait work on a copy of the whole object, so it need not outlive
 * them. Reopening and cash printing read the French wording of service messages, so that wording
 * is part of the contract.
 */
#include "ticket_actions.h"

#include "features/orders/application/discount_actions.h"
#include "features/orders/application/orders_data_providers.h"
#include "features/orders/application/payment_actions.h"
#include "features/orders/application/room_order_creation.h"
#include "features/orders/application/room_order_providers.h"
#include "features/orders/application/session_lifecycle_actions.h"
#include "features/payment/application/payment_flow_services.h"
#include "features/printing/application/printer_job_queue_providers.h"
#include "features/printing/application/room_print_service_providers.h"
#include "features/workspace/domain/ticket_print_jobs.h"
#include "platform/docdb/french_error_texts.h"
#include "platform/state/provider_container.h"

namespace workspace {

namespace {

using orders::RoomTableState;
using printing::RoomTicketPreviewMode;

// The word goes into the retry messages shown to the user, which is why caisse gives "note", the
// name of the printed paper, rather than its own name. A value outside the three modes gives an
// empty string.
QString modeWord(RoomTicketPreviewMode mode)
{
    switch (mode) {
    case RoomTicketPreviewMode::bar:
        return QStringLiteral("bar");
    case RoomTicketPreviewMode::cuisine:
        return QStringLiteral("cuisine");
    case RoomTicketPreviewMode::caisse:
        return QStringLiteral("note");
    }
    return {};
}

// Used alone to retry every failed job of a ticket, and combined with a preview mode to retry only
// that mode's failures.
bool isFailed(const printing::PrinterQueuedJob &job)
{
    return job.status == printing::PrinterQueuedJobStatus::failed;
}

} // namespace

// The default is an empty function, so whoever calls the opener has to test it first.
const state::Provider<OrderPageOpener> orderPageOpenerProvider(
    QStringLiteral("orderPageOpenerProvider"), [](state::Ref &) -> OrderPageOpener { return {}; });

// Leaves copyToClipboard and openOrderPage empty. Whoever builds the services sets them if wanted,
// and the actions test both before calling them.
TicketActionServices TicketActionServices::fromContainer(state::ProviderContainer &container)
{
    TicketActionServices services;
    services.orders = container.read(orders::roomOrderControllerProvider);
    services.guard = container.read(orders::sensitiveActionGuardServiceProvider);
    services.print = container.read(printing::roomPrintServiceProvider);
    services.queue = container.read(printing::printerJobQueueServiceProvider);
    // Reads the provider at each call instead of keeping a list, so a retry sees the current
    // queue. The container is held by reference and must outlive every copy of these services. A
    // queue without a value counts as empty, which a retry reports as nothing to retry.
    services.queuedJobs = [&container] {
        const auto jobs = container.read(printing::printerQueuedJobsProvider);
        return jobs.hasValue() ? jobs.value() : QList<printing::PrinterQueuedJob>();
    };
    services.share = container.read(payment::ordersShareServiceProvider);
    // Without a plugin shareText stays empty, and shareTicket then takes its failure path. The
    // lambda keeps a bare pointer, so the plugin has to live as long as the services.
    if (auto *sharePlugin = container.read(payment::sharePluginProvider)) {
        services.shareText = [sharePlugin](const QString &text, const QString &subject) {
            return sharePlugin->shareText(text, subject);
        };
    }
    return services;
}

TicketActions::TicketActions(OrdersPageController &page, TicketActionServices services)
    : m_page(&page), m_services(std::move(services))
{
}

void TicketActions::show(const QString &message) const
{
    // The QPointer turns null when the page is destroyed, so an answer that arrives late is
    // dropped here and callers that only show a message need no check of their own.
    if (m_page)
        m_page->showMessage(message);
}

// Each coroutine keeps its own copy of the actions: the page may go while it waits.
template <typename Actions>
QCoro::Task<void> TicketActions::showAnswer(TicketActions self, Actions actions,
                                            std::function<QCoro::Task<QString>(Actions &)> call)
{
    // The task made by call may refer to actions. Both are by-value parameters and so live in the
    // coroutine frame until the answer is in; taking them by reference would leave them dangling
    // after the first suspension. If the operation throws, no message is shown and the error goes
    // to whoever awaits.
    const QString message = co_await call(actions);
    self.show(message);
}

// After the wait there is either a created session or a refusal text. Only the two expected errors
// become a refusal; any other exception leaves through the task.
QCoro::Task<void> TicketActions::duplicateTicket(RoomTableState session) const
{
    const TicketActions self = *this;
    std::optional<orders::RoomSessionCreationResult> created;
    QString refusal;
    try {
        orders::SessionLifecycleActions lifecycle(self.m_services.orders);
        created = co_await lifecycle.duplicateClosedTicketAsNewSession(session.id);
    } catch (const orders::StateError &) {
        refusal = QStringLiteral("Ticket introuvable.");
    } catch (const orders::RoomOrderCreationBlocked &blocked) {
        refusal = blocked.message();
    }
    // Tested before the outcome, so that a user who has left the page is not taken to the new
    // order.
    if (!self.m_page)
        co_return;
    if (!created) {
        self.show(refusal);
        co_return;
    }
    self.show(created->message);
    // Opens the new session's id, not that of the closed ticket it was copied from.
    if (self.m_services.openOrderPage)
        self.m_services.openOrderPage(created->state.id);
}

QCoro::Task<void> TicketActions::reopenTicket(RoomTableState session) const
{
    const TicketActions self = *this;
    orders::SessionLifecycleActions lifecycle(self.m_services.orders);
    const QString message = co_await lifecycle.reopenClosedTable(session.id);
    // This check is needed for more than the message: the selection below is reached through the
    // page pointer.
    if (!self.m_page)
        co_return;
    self.show(message);
    // The service answers with text only, so success is recognised by the word "rouvert", matched
    // with its case. Rewording the service's message without it would leave the ticket selected
    // and the order page unopened.
    if (!message.contains(QStringLiteral("rouvert")))
        co_return;
    // Clears the selection only if it is still this ticket; one picked during the wait stays
    // selected.
    self.m_page->selection().clearSelectionIf(session.id);
    if (self.m_services.openOrderPage)
        self.m_services.openOrderPage(session.id);
}

QCoro::Task<void> TicketActions::retryFailedPrints(RoomTableState session) const
{
    // Not a coroutine itself: it passes on the task of retryFailedJobs, which starts at once and
    // copies the object before its first wait.
    return retryFailedJobs(QStringLiteral("Aucun echec d'impression a relancer pour ce ticket."), isFailed,
                           QStringLiteral("impression(s) relancee(s)."), std::move(session));
}

QCoro::Task<void> TicketActions::retryFailedPrintsForMode(RoomTableState session, RoomTicketPreviewMode mode) const
{
    const QString word = modeWord(mode);
    // The filter captures the mode by value because it is stored in the coroutine's frame and
    // outlives this call.
    return retryFailedJobs(
        QStringLiteral("Aucun echec ") + word + QStringLiteral(" a relancer pour ce ticket."),
        [mode](const printing::PrinterQueuedJob &job) { return isFailed(job) && jobMatchesPreviewMode(job, mode); },
        QStringLiteral("impression(s) ") + word + QStringLiteral(" relancee(s)."), std::move(session));
}

// Selects the ticket's matching jobs first, then retries them one after the other and shows a
// single summary. The list is complete before the first wait, so queue changes caused by the
// retries do not alter what is being walked.
QCoro::Task<void> TicketActions::retryFailedJobs(QString nothingToRetry,
                                                 std::function<bool(const printing::PrinterQueuedJob &)> filter,
                                                 QString suffix, RoomTableState session) const
{
    const TicketActions self = *this;
    // The queue as it is now, not as the panel last showed it.
    QList<printing::PrinterQueuedJob> jobs;
    for (const printing::PrinterQueuedJob &job : jobsForTicket(self.m_services.queuedJobs(), session.id)) {
        if (filter(job))
            jobs.append(job);
    }
    if (jobs.isEmpty()) {
        self.show(nothingToRetry);
        co_return;
    }
    int succeeded = 0;
    int failed = 0;
    for (const printing::PrinterQueuedJob &job : jobs) {
        // One job is awaited before the next is started. A retry that reports failure is counted
        // and the loop goes on, whereas one that throws ends the loop without a summary.
        const printing::PrinterConnectionTestResult result = co_await self.m_services.queue->retryJob(job.id);
        (result.success ? succeeded : failed) += 1;
    }
    // With three jobs of which one fails again, the text is "2 relancee(s), 1 encore en echec.";
    // the suffix is used only when none failed, as in "3 impression(s) relancee(s)."
    if (failed > 0)
        self.show(QStringLiteral("%1 relancee(s), %2 encore en echec.").arg(succeeded).arg(failed));
    else
        self.show(QStringLiteral("%1 ").arg(succeeded) + suffix);
}

QCoro::Task<void> TicketActions::clearDiscount(RoomTableState session) const
{
    // The lambda takes the id alone, by value, and receives the action group from showAnswer, so
    // nothing in it points back to this object.
    return showAnswer<orders::DiscountActions>(*this, orders::DiscountActions(m_services.orders),
                                               [id = session.id](auto &discounts) { return discounts.clearDiscount(id); });
}

QCoro::Task<void> TicketActions::applyDiscountPercent(RoomTableState session, double percent, double maximum) const
{
    return showAnswer<orders::DiscountActions>(
        *this, orders::DiscountActions(m_services.orders), [id = session.id, percent, maximum](auto &discounts) {
            // The service takes the maximum before the percentage, the reverse of this method.
            // Both are doubles, so a swap would compile: 10 percent with a maximum of 20 is passed
            // as (id, 20, 10).
            return discounts.applyDiscountPercent(id, maximum, percent);
        });
}

QCoro::Task<void> TicketActions::applyDiscountAmount(RoomTableState session, double amount) const
{
    return showAnswer<orders::DiscountActions>(
        *this, orders::DiscountActions(m_services.orders), [id = session.id, amount](auto &discounts) {
            // The text is the fixed label handed over with the amount; the user does not enter
            // one.
            return discounts.applyDiscountAmount(id, QStringLiteral("Remise montant"), amount);
        });
}

QCoro::Task<void> TicketActions::markTicketPaid(RoomTableState session, payment::CashPaymentMethod method) const
{
    return showAnswer<orders::PaymentActions>(
        *this, orders::PaymentActions(m_services.orders),
        [id = session.id, method](auto &payments) { return payments.markPaid(id, method.key, method.label); });
}

QCoro::Task<void> TicketActions::markTicketUnpaid(RoomTableState session) const
{
    return showAnswer<orders::PaymentActions>(*this, orders::PaymentActions(m_services.orders),
                                              [id = session.id](auto &payments) { return payments.markUnpaid(id); });
}

// Contains no co_await, so it has finished by the time the caller gets the task. That is why it
// uses its members directly, without the copy the waiting actions make.
QCoro::Task<void> TicketActions::shareTicket(RoomTableState session, std::optional<QString> suffix) const
{
    const QString text = m_services.share->buildTicketShareText(session, suffix);
    const QString subject = m_services.share->buildShareSubject(session);
    // Starting from Failed lets a missing share function and one that throws reach the same
    // fallback at the end, with this default reason unless an exception gives a better one.
    plugins::ShareOutcome outcome = plugins::ShareOutcome::Failed;
    QString failure = QStringLiteral("partage indisponible");
    if (m_services.shareText) {
        // A share layer that fails says why; the message carries it.
        try {
            outcome = m_services.shareText(text, subject);
        } catch (...) {
            failure = docdb::userErrorText(std::current_exception());
        }
    }
    // Back from the share sheet, the message shown before no longer applies.
    if (m_page)
        m_page->hideCurrentMessage();
    if (outcome == plugins::ShareOutcome::Shared)
        co_return;
    if (outcome == plugins::ShareOutcome::CopiedToClipboard) {
        show(QStringLiteral("Ticket copie dans le presse-papiers."));
        co_return;
    }
    // Reached for every outcome other than Shared and CopiedToClipboard. The clipboard gets the
    // ticket text without the subject.
    if (m_services.copyToClipboard)
        m_services.copyToClipboard(text);
    show(QStringLiteral("Erreur partage. Texte copie. (") + failure + QLatin1Char(')'));
}

QCoro::Task<void> TicketActions::printPreviewTicket(RoomTableState session, RoomTicketPreviewMode mode) const
{
    switch (mode) {
    case RoomTicketPreviewMode::caisse:
        return printCashTicket(std::move(session));
    case RoomTicketPreviewMode::cuisine:
        return printProductionTicket(std::move(session), printing::PrinterRole::cuisine);
    case RoomTicketPreviewMode::bar:
        // The bar is handled after the switch, so that a value outside the enumeration also
        // returns a task.
        break;
    }
    return printProductionTicket(std::move(session), printing::PrinterRole::bar);
}

QCoro::Task<void> TicketActions::printCashTicket(RoomTableState session, bool asDuplicateCopy) const
{
    const TicketActions self = *this;
    if (!self.m_page)
        co_return;
    // Marks this session as printing, which stops a second click from printing the note twice. The
    // cleanup object is created only after this succeeds; created earlier, a refused second call
    // would clear the mark of the print still running.
    if (!self.m_page->prints().beginCashPrint(session.id)) {
        self.show(QStringLiteral("Impression de note deja en cours."));
        co_return;
    }
    // The set is emptied on every path, errors included; a page gone needs no cleaning.
    struct EndPrint {
        // A weak pointer, because the coroutine may end after the page has been destroyed.
        QPointer<OrdersPageController> page;
        QString id;
        ~EndPrint()
        {
            if (page)
                page->prints().endCashPrint(id);
        }
    } endPrint{self.m_page, session.id};

    // Evaluated before anything is sent to the printer; a refusal returns from here and the
    // cleanup object releases the mark.
    const orders::RoomOrdersSensitiveActionGuardResult guard =
        co_await self.m_services.guard->evaluate(orders::RoomOrdersSensitiveAction::finalReceipt, session.id);
    if (!guard.allowed) {
        // A refusal made only of spaces counts as empty and gets the standard text, so the user is
        // not shown a blank message.
        const QString message = guard.message.trimmed().isEmpty()
            ? QStringLiteral("Impression bloquee. Resynchronisez puis recommencez.")
            : guard.message;
        self.show(message);
        co_return;
    }
    // A session reopened meanwhile prints as it now stands.
    RoomTableState toPrint = session;
    for (const RoomTableState &open : self.m_services.orders->tables()) {
        // The session passed in is a snapshot from the start of the action. It is replaced only by
        // an open session with the same id; if that one is closed or absent, the snapshot is
        // printed.
        if (open.id == session.id && !open.isClosed) {
            toPrint = open;
            break;
        }
    }
    QString message = co_await self.m_services.print->printCashReceipt(toPrint, asDuplicateCopy);
    const QString lower = message.toLower();
    // Points to the duplicate action only when the user did not already ask for one and the answer
    // does not mention it. "Note deja imprimee." therefore becomes "Note deja imprimee. Utilisez
    // "Duplicata note"." The match ignores case but expects the unaccented spelling.
    if (!asDuplicateCopy && lower.contains(QStringLiteral("deja imprime")) && !lower.contains(QStringLiteral("duplicata")))
        message += QStringLiteral(" Utilisez \"Duplicata note\".");
    self.show(message);
}

QCoro::Task<void> TicketActions::printProductionTicket(RoomTableState session, printing::PrinterRole role) const
{
    const TicketActions self = *this;
    // Lines and session come from the same snapshot, so the printed lines agree with the ticket
    // they are printed for.
    const printing::RoomPrintRoleResult result =
        co_await self.m_services.print->printKitchenOrBar(productionLinesForRole(session, role), role, session);
    self.show(result.message);
}

QList<orders::RoomOrderLine> TicketActions::productionLinesForRole(const RoomTableState &session,
                                                                   printing::PrinterRole role)
{
    // Returns before any routing is looked at, so even a line that names the cash register is not
    // printed as production.
    if (role == printing::PrinterRole::caisse)
        return {};
    QList<orders::RoomOrderLine> lines;
    for (const orders::RoomOrderLine &line : session.lines) {
        // Routing is compared through the role's stored form. Matching lines keep the order they
        // have in the session.
        if (line.routesToPrinterRole(role.storageValue()))
            lines.append(line);
    }
    return lines;
}

} // namespace workspace
