#pragma once

#include "features/customers/domain/customer_account_tickets.h"
#include "features/orders/domain/customer_account.h"
#include "features/orders/domain/customer_account_movement.h"
#include "features/printing/application/printer_job_queue_service.h"
#include "features/printing/application/printer_settings_providers.h"

#include "core/time/clock.h"
#include "platform/state/provider.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace customers {

// Prints a customer account's statement and its credit receipts on the cash-register
// printer through the shared print queue; answers the queue's message.
class CustomerAccountPrintService {
public:
    struct Collaborators {
        std::shared_ptr<printing::PrinterJobQueueService> queue;
        std::shared_ptr<printing::PrinterSettingsStore> printerSettings;
        std::shared_ptr<const core::Clock> clock;
    };

    explicit CustomerAccountPrintService(Collaborators collaborators);

    QCoro::Task<QString> printStatement(orders::CustomerAccount account, CustomerStatement statement) const;
    // movementId: the credit's movement, as addCredit returned it.
    QCoro::Task<QString> printCreditReceipt(orders::CustomerAccount account, QString paymentMethodLabel, double amount,
                                            QString movementId) const;

private:
    QCoro::Task<QString> send(printing::PrintableTicketDocument document, QString successMessage,
                              printing::PrintRequestOptions options) const;

    Collaborators m_c;
};

extern const state::Provider<std::shared_ptr<CustomerAccountPrintService>> customerAccountPrintServiceProvider;

} // namespace customers
