#pragma once

#include "features/orders/domain/room_table_state.h"
#include "features/payment/domain/cash_register_settings.h"
#include "features/printing/domain/printer_queued_job.h"
#include "features/printing/domain/room_ticket_document.h"
#include "features/printing/domain/room_ticket_preview_mode.h"
#include "features/workspace/domain/ticket_summary.h"

#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace workspace {

// What the views of the orders page show, as plain maps the QML binds to.

// The card of one session in the tickets list.
QVariantMap ticketCardView(const orders::RoomTableState &session, const QList<printing::PrinterQueuedJob> &jobs,
                           const std::optional<QString> &suffix, const QString &searchText, const QDateTime &now);
// The card's summary of the lines: the first three as the order page groups them,
// "6 x Biere  |  3 x Cafe".
QString ticketLinesPreview(const orders::RoomTableState &session);
// Phone, delivery, covers and note lines of a card.
QStringList cardSubtitleLines(const orders::RoomTableState &session);
// Up to three lines whose name or note holds the trimmed search text, "2 x Pizza (sans olives)".
QStringList matchingArticles(const orders::RoomTableState &session, const QString &searchText);

// A row of a cash workspace section.
QVariantMap cashRowView(const orders::RoomTableState &session, const std::optional<QString> &suffix);

// The fifteen figures of the summary header: label, value and icon.
QVariantList summaryMetrics(const TicketSummary &summary);
// The eight chips of the cash workspace header.
QVariantList cashHeaderChips(const TicketSummary &summary);
// The compact tickets workspace's four chips: "4 tickets", "50.00 EUR a encaisser", "3 regles", "1 non regles".
QVariantList quickStatsChips(const TicketSummary &summary);
// The six totals below the cash sections, "A encaisser: 12.50 EUR" ...
QStringList cashTotalsTexts(const TicketSummary &summary);

QString emptyTicketsText(bool hasSessions, bool filtersActive);

struct TicketDetailInput {
    orders::RoomTableState ticket;
    std::optional<QString> suffix;
    printing::RoomTicketPreviewMode previewMode = printing::RoomTicketPreviewMode::caisse;
    printing::RoomTicketDocument preview;
    // The ticket's jobs, most recently updated first.
    QList<printing::PrinterQueuedJob> jobs;
    QList<orders::RoomTableState> related;
    payment::CashRegisterSettings settings = payment::CashRegisterSettings::defaults();
    QDateTime now;
};

// Everything the detail panel shows: header, sections, preview lines and controls.
QVariantMap ticketDetailView(const TicketDetailInput &input);

} // namespace workspace
