#pragma once

#include "features/orders/domain/room_table_state.h"
#include "features/payment/domain/cash_payment_method.h"
#include "features/printing/domain/printer_queued_job.h"
#include "features/printing/domain/room_ticket_preview_mode.h"

#include <QList>
#include <QString>

namespace workspace {

// What a button of the detail panel does; `none` for a label shown disabled.
enum class TicketAction {
    none,
    printPreview,
    share,
    printNote,
    printDuplicateNote,
    printBar,
    printKitchen,
    markPaid,
    markUnpaid,
    openDiscount,
    clearDiscount,
    openCashDrawer,
    retryFailed,
    retryFailedNote,
    retryFailedBar,
    retryFailedKitchen,
    reopen,
    duplicate,
};

// The action's name, which the view gives its button.
QString actionName(TicketAction action);

// One button of the detail panel, in panel order.
struct DetailControl {
    TicketAction action = TicketAction::none;
    QString label;
    bool enabled = true;
};

struct DetailControlsInput {
    orders::RoomTableState ticket;
    printing::RoomTicketPreviewMode previewMode = printing::RoomTicketPreviewMode::caisse;
    // The ticket's jobs; the enabled payment methods with a label.
    QList<printing::PrinterQueuedJob> jobs;
    QList<payment::CashPaymentMethod> paymentMethods;
    bool discountsEnabled = false;
    bool cashDrawerEnabled = false;
};

// "Apercu Caisse", "Apercu Cuisine" or "Apercu Bar".
QString previewTitle(printing::RoomTicketPreviewMode mode);
// The buttons shown, each with its enabled state; exactly one payment control.
QList<DetailControl> detailControls(const DetailControlsInput &input);
// "3 ligne(s)", "12.50 EUR", the discount when there is one, the settlement label.
QStringList detailMainChips(const orders::RoomTableState &ticket);
// Delivery, opening, closing and payment times that are set.
QStringList detailDateChips(const orders::RoomTableState &ticket);
// "TVA 10 % : 1.00 EUR", by increasing rate.
QStringList detailVatChips(const orders::RoomTableState &ticket);

} // namespace workspace
