#pragma once

#include "orders_page_controller.h"

#include "features/orders/application/room_order_controller.h"
#include "features/orders/application/orders_data_providers.h"
#include "features/payment/application/orders_share_service.h"
#include "features/payment/domain/cash_payment_method.h"
#include "features/printing/application/printer_job_queue_service.h"
#include "features/printing/application/room_print_service.h"

#include "platform/plugins/share_plugin.h"
#include "platform/state/provider.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>

namespace workspace {

// Opens the order page of a session on the application's root navigator, over the page of the
// given scope, wherever the tickets were opened from. The order screens lie beyond the
// workspace's reach: the app binds it; nothing opens without it.
using OrderPageOpener = std::function<void(QObject *scope, const QString &sessionId)>;
extern const state::Provider<OrderPageOpener> orderPageOpenerProvider;

// What the actions on a ticket hand their work to; read when an action starts.
struct TicketActionServices {
    std::shared_ptr<orders::RoomOrderController> orders;
    std::shared_ptr<orders::SensitiveActionGuardService> guard;
    std::shared_ptr<printing::RoomPrintService> print;
    std::shared_ptr<printing::PrinterJobQueueService> queue;
    std::function<QList<printing::PrinterQueuedJob>()> queuedJobs;
    std::shared_ptr<const payment::OrdersShareService> share;
    // The system share sheet, which may only have copied the text (the desktop).
    std::function<plugins::ShareOutcome(const QString &text, const QString &subject)> shareText;
    std::function<void(const QString &text)> copyToClipboard;
    // Opens the order page of a session over the whole application.
    std::function<void(const QString &sessionId)> openOrderPage;

    static TicketActionServices fromContainer(state::ProviderContainer &container);
};

// The actions of the detail panel and the list. Each hands the session's id to a service,
// then shows the service's message; after every wait it checks that the page is still
// there and does nothing more when it is gone.
class TicketActions {
public:
    TicketActions(OrdersPageController &page, TicketActionServices services);

    QCoro::Task<void> duplicateTicket(orders::RoomTableState session) const;
    QCoro::Task<void> reopenTicket(orders::RoomTableState session) const;
    QCoro::Task<void> retryFailedPrints(orders::RoomTableState session) const;
    QCoro::Task<void> retryFailedPrintsForMode(orders::RoomTableState session,
                                               printing::RoomTicketPreviewMode mode) const;
    QCoro::Task<void> clearDiscount(orders::RoomTableState session) const;
    QCoro::Task<void> applyDiscountPercent(orders::RoomTableState session, double percent, double maximum) const;
    QCoro::Task<void> applyDiscountAmount(orders::RoomTableState session, double amount) const;
    QCoro::Task<void> markTicketPaid(orders::RoomTableState session, payment::CashPaymentMethod method) const;
    QCoro::Task<void> markTicketUnpaid(orders::RoomTableState session) const;
    QCoro::Task<void> shareTicket(orders::RoomTableState session, std::optional<QString> suffix) const;
    QCoro::Task<void> printPreviewTicket(orders::RoomTableState session, printing::RoomTicketPreviewMode mode) const;
    QCoro::Task<void> printCashTicket(orders::RoomTableState session, bool asDuplicateCopy = false) const;
    QCoro::Task<void> printProductionTicket(orders::RoomTableState session, printing::PrinterRole role) const;

    // Every line routed to the role, whatever its send status; none for the cash register.
    static QList<orders::RoomOrderLine> productionLinesForRole(const orders::RoomTableState &session,
                                                                printing::PrinterRole role);

private:
    QCoro::Task<void> retryFailedJobs(QString nothingToRetry,
                                      std::function<bool(const printing::PrinterQueuedJob &)> filter, QString suffix,
                                      orders::RoomTableState session) const;
    // Runs one operation of an order action group kept alive in the coroutine, then shows its answer.
    template <typename Actions>
    static QCoro::Task<void> showAnswer(TicketActions self, Actions actions,
                                        std::function<QCoro::Task<QString>(Actions &)> call);
    void show(const QString &message) const;

    QPointer<OrdersPageController> m_page;
    TicketActionServices m_services;
};

} // namespace workspace
