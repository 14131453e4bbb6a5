/*
 * Turns sessions into titles and into a plain text export. The export first sums the payable
 * totals for its heading, then writes one line per session made of its title, its moment and its
 * amount. The two title functions branch alike on session kind and customer name, and differ only
 * in the suffix they pass on.
 */
#include "tickets_export.h"

#include "euro_text.h"
#include "ticket_dates.h"

#include "features/orders/domain/room_table_state_labels.h"

namespace workspace {

namespace {

// Closing first, then the last change, then the opening; never the payment time.
MaybeDateTime exportMoment(const orders::RoomTableState &session)
{
    // The order of this list is the priority: a session without closedAt but with updatedAt is
    // dated by updatedAt, and openedAt counts only when both others are absent.
    for (const MaybeDateTime &candidate : {session.closedAt, session.updatedAt, session.openedAt}) {
        if (candidate)
            return candidate;
    }
    return std::nullopt;
}

} // namespace

QString plainSessionTitle(const orders::RoomTableState &session)
{
    if (session.sessionKind == orders::OrderSessionKind::room)
        return orders::titleWithNote(session);
    // This test has to come before customerName is dereferenced, as the field is optional.
    if (orders::hasCustomerName(session))
        return orders::kitchenLabel(session) + QStringLiteral(" - ") + session.customerName->trimmed();
    return orders::openedAtLabel(session);
}

QString sessionTitleWithSuffix(const orders::RoomTableState &session, const std::optional<QString> &suffix)
{
    if (session.sessionKind == orders::OrderSessionKind::room)
        return orders::titleWithNoteAndSuffix(session, suffix);
    if (orders::hasCustomerName(session))
        return orders::kitchenLabel(session, suffix) + QStringLiteral(" - ") + session.customerName->trimmed();
    return orders::openedAtLabelWithSuffix(session, suffix);
}

QString buildTicketsExportText(const QList<orders::RoomTableState> &sessions, const QString &filtersSummary)
{
    double total = 0.0;
    for (const orders::RoomTableState &session : sessions)
        total += session.payableTotal();
    QStringList lines{QStringLiteral("ZELTO POS RESTAURANTS"),
                      QStringLiteral("Export Tickets"),
                      filtersSummary,
                      QString(),
                      QStringLiteral("Tickets: %1").arg(sessions.size()),
                      QStringLiteral("Total: ") + formatEuros(total),
                      QString()};
    // Rows use the same payableTotal as the heading, so both follow the same amounts. An empty
    // list still yields the heading, with a count of 0.
    for (const orders::RoomTableState &session : sessions) {
        lines.append(plainSessionTitle(session) + QStringLiteral(" | ") + formatLongDateTime(exportMoment(session))
                     + QStringLiteral(" | ") + formatEuros(session.payableTotal()));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace workspace
