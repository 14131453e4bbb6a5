#pragma once

#include "kitchen_report_text.h"

#include "features/printing/domain/printable_ticket_document.h"
#include "features/printing/domain/printer_paper_width.h"
#include "features/reservations/domain/kitchen_reservation_report_data.h"

#include <QByteArray>

namespace reservations {

// Lays the kitchen report out for a network printer (ESC/POS bytes) or for an embedded
// printer host (a printable document); both carry the same texts in the same order, as wide
// as the printer's paper.
class KitchenReservationReportBuilder {
public:
    QByteArray build(const KitchenReservationReportData &data, printing::PrinterPaperWidth paper,
                     const QString &printerName,
                     const QString &requesterName, const QString &restaurantAddress, const QString &restaurantName,
                     const QString &restaurantPhone) const;
    printing::PrintableTicketDocument buildDocument(const KitchenReservationReportData &data,
                                                    const QString &paperWidthKey, const QString &printerName,
                                                    const QString &requesterName, const QString &restaurantAddress,
                                                    const QString &restaurantName,
                                                    const QString &restaurantPhone) const;
};

} // namespace reservations
