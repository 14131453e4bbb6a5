/*
 * Builds the next state of a session when it is closed, reopened, cancelled, attached, quoted or
 * refilled, each time as a changed copy of the state passed in. The two filledFrom functions
 * gather their changes first, renew the lines through copiedAsPendingLines and end in openedAsNew,
 * which makes the result open and unpaid. Attaching a takeaway takes two results: the table with
 * the added lines and the emptied takeaway.
 */
#include "room_session_lifecycle.h"

#include "features/orders/domain/room_order_line_display.h"

#include <QUuid>

namespace orders {

namespace {

// Replaces an optional text, or clears it when absent.
void carryText(std::optional<QString> &field, bool &clear, const std::optional<QString> &value)
{
    // In the changes, an unset field and a wish to clear would look the same, so the flag is
    // raised exactly when the value is absent.
    field = value;
    clear = !value.has_value();
}

RoomTableState openedAsNew(const RoomTableState &created, RoomTableState::Changes changes, const QDateTime &now)
{
    // Set after the caller's own changes, so the open and unpaid values win over whatever was
    // gathered before.
    changes.isOpen = true;
    changes.isClosed = false;
    changes.clearClosedAt = true;
    changes.isPaid = false;
    changes.clearPaymentMethod = true;
    changes.clearPaidAt = true;
    changes.updatedAt = now;
    return created.copyWith(changes);
}

} // namespace

RoomTableState closedSession(const RoomTableState &state, const QDateTime &now)
{
    return state.copyWith({.isOpen = false, .isClosed = true, .updatedAt = now, .closedAt = now});
}

RoomTableState reopenedSession(const RoomTableState &state, const QDateTime &now)
{
    return state.copyWith({.isOpen = true, .isClosed = false, .updatedAt = now, .clearClosedAt = true});
}

RoomTableState cancelledSession(const RoomTableState &state, const QDateTime &now)
{
    // Neither open nor closed: the pair of flags tells a session set aside from a closed one, so
    // isClosedRemotely is false for it.
    return state.copyWith({.covers = 0,
                           .lines = QList<RoomOrderLine>{},
                           .isOpen = false,
                           .isClosed = false,
                           .clearTableNote = true,
                           .clearCustomerName = true,
                           .clearCustomerPhone = true,
                           .clearDeliveryAt = true,
                           .updatedAt = now,
                           .clearClosedAt = true});
}

RoomTableState tableWithAttachedLines(const RoomTableState &table, const QList<RoomOrderLine> &lines,
                                      const QDateTime &now)
{
    // The added lines keep their ids and send status, so what was already printed for the takeaway
    // does not become pending again.
    return table.copyWith({.lines = table.lines + lines, .isOpen = true, .isClosed = false, .updatedAt = now});
}

RoomTableState takeawayAttachedTo(const RoomTableState &takeaway, const QString &tableId, const QDateTime &now)
{
    // The copy has no lines left, so the lines for tableWithAttachedLines must come from the
    // takeaway as it was before this call. mergedIntoTableId is what makes isMergedAway true,
    // after which refusesStoredChange turns down every action.
    return takeaway.copyWith({.covers = 0,
                              .lines = QList<RoomOrderLine>{},
                              .isOpen = false,
                              .isClosed = false,
                              .clearTableNote = true,
                              .clearCustomerName = true,
                              .clearDeliveryAt = true,
                              .mergedIntoTableId = tableId,
                              .mergedAt = now,
                              .updatedAt = now,
                              .clearClosedAt = true});
}

RoomTableState convertedToQuote(const RoomTableState &state, const QString &quoteId, const QDateTime &now)
{
    // Lines, covers and customer are not touched here, unlike in cancelledSession, while the
    // payments are emptied.
    return state.copyWith({.isOpen = false,
                           .isClosed = false,
                           .updatedAt = now,
                           .clearClosedAt = true,
                           .quoteId = quoteId,
                           .quotedAt = now,
                           .isPaid = false,
                           .clearPaymentMethod = true,
                           .clearPaidAt = true,
                           .payments = QList<RoomPaymentEntry>{}});
}

QList<RoomOrderLine> copiedAsPendingLines(const QList<RoomOrderLine> &lines)
{
    QList<RoomOrderLine> copies;
    copies.reserve(lines.size());
    // New ids keep the copies apart from the lines they come from, which stay in the ticket or
    // quote. The pending status makes a line count as unsent even if its source was already
    // printed.
    for (const RoomOrderLine &line : lines)
        copies.append(line.copyWith({.id = QUuid::createUuid().toString(QUuid::WithoutBraces),
                                     .sendStatus = RoomLineSendStatus::pending}));
    return copies;
}

RoomTableState filledFromTicket(const RoomTableState &created, const RoomTableState &ticket, const QDateTime &now)
{
    RoomTableState::Changes changes;
    changes.covers = ticket.covers;
    // The sent products are picked before copying, because the copies are all pending and no
    // longer show what was sent.
    changes.lines = copiedAsPendingLines(buildVisibleSentProductLines(ticket.lines));
    carryText(changes.tableNote, changes.clearTableNote, ticket.tableNote);
    carryText(changes.customerName, changes.clearCustomerName, ticket.customerName);
    carryText(changes.customerPhone, changes.clearCustomerPhone, ticket.customerPhone);
    changes.deliveryAt = ticket.deliveryAt;
    changes.clearDeliveryAt = !ticket.deliveryAt.has_value();
    return openedAsNew(created, changes, now);
}

RoomTableState filledFromQuote(const RoomTableState &created, const QuoteDocument &quote, const QDateTime &now)
{
    const RoomTableState &source = quote.sourceTable;
    const QString name = quote.customer.name.trimmed();
    const QString phone = quote.customer.phone.trimmed();
    RoomTableState::Changes changes;
    changes.covers = source.covers;
    changes.lines = copiedAsPendingLines(source.lines);
    carryText(changes.tableNote, changes.clearTableNote, source.tableNote);
    // Name and phone fall back separately when blank, so the result can hold the quote's name with
    // the source session's phone.
    carryText(changes.customerName, changes.clearCustomerName,
              name.isEmpty() ? source.customerName : std::optional<QString>(name));
    carryText(changes.customerPhone, changes.clearCustomerPhone,
              phone.isEmpty() ? source.customerPhone : std::optional<QString>(phone));
    changes.deliveryAt = source.deliveryAt;
    changes.clearDeliveryAt = !source.deliveryAt.has_value();
    // The new session is an order of its own, so any quote link, quote date or payments that
    // `created` holds are removed.
    changes.clearQuoteId = true;
    changes.clearQuotedAt = true;
    changes.payments = QList<RoomPaymentEntry>{};
    return openedAsNew(created, changes, now);
}

} // namespace orders
