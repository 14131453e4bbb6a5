#pragma once

#include "ticket_accent.h"

#include "features/orders/domain/room_table_state.h"
#include "features/printing/domain/printer_queued_job.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace workspace {

struct TimelineEntryData {
    QString title;
    QString description;
    QString icon;
    TicketAccent accent;
    QString dateLabel;
};

struct TicketStatusEntry {
    QString label;
    QString icon;
    TicketAccent accent;
};

struct VatSummaryEntry {
    double rate;
    double amount;
};

QList<TimelineEntryData> buildTimelineEntries(const orders::RoomTableState &session);
QList<TicketStatusEntry> buildPrintStatuses(const orders::RoomTableState &session,
                                            const QList<printing::PrinterQueuedJob> &jobs, const QDateTime &now);
// The VAT of what the customer pays (the discount spread over the rates), by increasing rate.
QList<VatSummaryEntry> buildVatSummary(const orders::RoomTableState &session);
QString formatVatRate(double rate); // "10 %", "5,5 %"
QString serviceLabel(const QString &serviceKey);
// "Remise -4.00 EUR", with the stored label when there is one.
QString discountText(const orders::RoomTableState &session);

} // namespace workspace
