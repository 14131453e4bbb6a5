/*
 * Prints customer statements and credit receipts on the caisse printer. Each public method builds
 * a document and its request options, then leaves the delivery to send(). That step fetches the
 * printer settings and picks the queue call that suits the connection type. The text handed back
 * to the caller is the message reported by the queue.
 */
#include "customer_account_print_service.h"

#include "features/customers/domain/customer_account_tickets.h"
#include "features/printing/application/escpos_ticket_encoder.h"
#include "features/printing/application/printer_job_queue_providers.h"
#include "features/printing/application/printer_settings_providers.h"

#include "core/session/session_providers.h"
#include "platform/state/provider_container.h"

namespace customers {

using printing::PrinterRole;

CustomerAccountPrintService::CustomerAccountPrintService(Collaborators collaborators) : m_c(std::move(collaborators))
{
}

// The arguments are taken by value because a coroutine can outlast the caller's objects; the
// copies live in its own frame.
QCoro::Task<QString> CustomerAccountPrintService::printStatement(orders::CustomerAccount account,
                                                                 CustomerStatement statement) const
{
    auto document = customerStatementDocument(account, statement, m_c.clock->now());
    // The current time goes into the document but is not passed to the idempotency payload, which
    // is built from the account and the statement alone.
    printing::PrintRequestOptions options{.idempotencyPayload = customerStatementPayload(account, statement),
                                          .ticketKind = QStringLiteral("Releve client"),
                                          .ticketLabel = account.displayName};
    co_return co_await send(std::move(document), QStringLiteral("Releve client envoye vers la caisse."),
                            std::move(options));
}

QCoro::Task<QString> CustomerAccountPrintService::printCreditReceipt(orders::CustomerAccount account,
                                                                     QString paymentMethodLabel, double amount,
                                                                     QString movementId) const
{
    auto document = customerCreditReceiptDocument(account, paymentMethodLabel, amount, m_c.clock->now());
    printing::PrintRequestOptions options{
        .idempotencyPayload = customerCreditReceiptPayload(account, paymentMethodLabel, amount, movementId),
        .ticketKind = QStringLiteral("Recu compte client"),
        .ticketLabel = account.displayName};
    co_return co_await send(std::move(document), QStringLiteral("Recu compte client envoye vers la caisse."),
                            std::move(options));
}

QCoro::Task<QString> CustomerAccountPrintService::send(printing::PrintableTicketDocument document,
                                                       QString successMessage,
                                                       printing::PrintRequestOptions options) const
{
    const auto c = m_c; // the service may be rebuilt while this runs
    const printing::PrinterSettings settings = co_await c.printerSettings->fetch();
    const printing::PrinterConfig caisse = settings.configFor(PrinterRole::caisse);
    // An embedded printer is given the document itself, whereas the other connection types get
    // ready-made ESC/POS bytes.
    if (caisse.connectionType == printing::PrinterConnectionType::embedded) {
        const auto sent = co_await c.queue->enqueueAndSendDocument(std::move(document), PrinterRole::caisse,
                                                                   std::move(successMessage), std::move(options));
        co_return sent.message;
    }
    // Encoding happens before queueing, so the paper width is the one in the settings just
    // fetched; a later change does not alter a job already handed over.
    QByteArray bytes = printing::EscPosTicketEncoder::buildEscPosBytes(document, caisse.paperWidth);
    const auto sent =
        co_await c.queue->enqueueAndSend(std::move(bytes), PrinterRole::caisse, std::move(successMessage), std::move(options));
    co_return sent.message;
}

const state::Provider<std::shared_ptr<CustomerAccountPrintService>> customerAccountPrintServiceProvider(
    QStringLiteral("customerAccountPrintServiceProvider"), [](state::Ref &ref) {
        // The values are matched by position, so their order must follow that of the Collaborators
        // members: queue, printer settings, clock.
        return std::make_shared<CustomerAccountPrintService>(CustomerAccountPrintService::Collaborators{
            ref.read(printing::printerJobQueueServiceProvider), ref.read(printing::printerSettingsRepositoryProvider),
            ref.read(core::clockProvider)});
    });

} // namespace customers
