#pragma once

#include "features/orders/domain/quote_document.h"
#include "features/orders/domain/room_table_state.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The whole-session changes of a session's life: each is pure, taking the time it
// writes; the line copies draw fresh ids.
namespace orders {

RoomTableState closedSession(const RoomTableState &state, const QDateTime &now);
RoomTableState reopenedSession(const RoomTableState &state, const QDateTime &now);
// Set aside, emptied of lines, covers, note, customer and delivery time; payments stay.
RoomTableState cancelledSession(const RoomTableState &state, const QDateTime &now);
// The table open with the takeaway's lines after its own, unchanged.
RoomTableState tableWithAttachedLines(const RoomTableState &table, const QList<RoomOrderLine> &lines,
                                      const QDateTime &now);
// The takeaway set aside and emptied into the table; its phone and payments stay.
RoomTableState takeawayAttachedTo(const RoomTableState &takeaway, const QString &tableId, const QDateTime &now);
// Set aside as the quote, no longer paid.
RoomTableState convertedToQuote(const RoomTableState &state, const QString &quoteId, const QDateTime &now);

// Each line with a new id and sent to nobody yet.
QList<RoomOrderLine> copiedAsPendingLines(const QList<RoomOrderLine> &lines);
// A new session filled from a ticket: its visible sent products, covers, note, customer, delivery time.
RoomTableState filledFromTicket(const RoomTableState &created, const RoomTableState &ticket, const QDateTime &now);
// A new session filled from a quote: every line of its order, its customer first.
RoomTableState filledFromQuote(const RoomTableState &created, const QuoteDocument &quote, const QDateTime &now);

} // namespace orders
