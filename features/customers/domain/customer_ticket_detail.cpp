/*
 * Turns an order and the status of its ticket on a customer account into display texts: a one-line
 * summary for a row, and the chips, lines, amounts and payments of a dialog. The order is first
 * looked up by ticket id in a list the caller supplies, then handed to the two formatting
 * functions. They keep no state, and money leaves them as finished text rather than as numbers.
 */
#include "customer_ticket_detail.h"

#include "features/customers/domain/euro_text.h"
#include "features/orders/domain/money.h"

#include <cmath>

namespace customers {

std::optional<orders::RoomTableState> findOrderForTicket(const QList<orders::RoomTableState> &orders,
                                                         const QString &ticketId)
{
    const QString id = ticketId.trimmed();
    // Without this test a debit with a blank ticket id would match an order whose own id is empty.
    if (id.isEmpty())
        return std::nullopt;
    for (const auto &order : orders)
        if (order.id == id)
            return order;
    return std::nullopt;
}

QString ticketOrderSummary(const orders::RoomTableState &order)
{
    return QString::number(order.lines.size()) + QStringLiteral(" ligne(s) - ") + euroText(order.payableTotal());
}

// The order supplies the lines, totals and payments; the status supplies what was put on the
// account and what is still due.
CustomerTicketOrderDetail customerTicketOrderDetail(const orders::RoomTableState &order,
                                                    const CustomerTicketStatus &status)
{
    CustomerTicketOrderDetail detail;
    // A rest within the tolerance counts as paid, so a rounding residue does not show "Sur
    // compte".
    const bool onAccount = status.remaining > orders::kMoneyTolerance;
    detail.chips = {
        {QStringLiteral("\U0001F37D"),
         order.sessionKind == orders::OrderSessionKind::takeaway ? QStringLiteral("Emporter") : QStringLiteral("Salle")},
        order.isClosed ? CustomerTicketOrderDetail::Chip{QStringLiteral("\U0001F512"), QStringLiteral("Cloture")}
                       : CustomerTicketOrderDetail::Chip{QStringLiteral("\U0001F513"), QStringLiteral("Ouvert")},
        onAccount ? CustomerTicketOrderDetail::Chip{QStringLiteral("\U0001F45B"), QStringLiteral("Sur compte")}
                  : CustomerTicketOrderDetail::Chip{QStringLiteral("\u2714"), QStringLiteral("Regle")}};

    for (const auto &line : order.lines) {
        CustomerTicketOrderDetail::Line row{QString::number(line.quantity) + QStringLiteral(" x ") + line.displayName(),
                                            euroText(line.total()), {}};
        // A note made of spaces is treated like a missing one and adds no extra.
        const QString note = line.note.value_or(QString()).trimmed();
        if (!note.isEmpty())
            row.extras << QStringLiteral("Note : ") + note;
        for (const auto &supplement : line.selectedSupplements)
            row.extras << QStringLiteral("+ ") + supplement.displayNameWithPrefix();
        for (const auto &removed : line.removedConstituents)
            row.extras << QStringLiteral("- ") + removed.displayNameWithPrefix();
        detail.lines << row;
    }

    detail.amounts << CustomerTicketOrderDetail::Amount{QStringLiteral("Total initial"), euroText(order.total())};
    const double discount = order.effectiveDiscountAmount();
    // The discount row stands between the initial and the final total, negated: a discount of 5
    // reads "-5.00 EUR".
    if (discount > orders::kMoneyTolerance) {
        const QString label = order.discountLabel.value_or(QString()).trimmed();
        detail.amounts << CustomerTicketOrderDetail::Amount{label.isEmpty() ? QStringLiteral("Remise") : label,
                                                            euroText(-discount)};
    }
    detail.amounts << CustomerTicketOrderDetail::Amount{QStringLiteral("Total final"), euroText(order.payableTotal()),
                                                        true}
                   << CustomerTicketOrderDetail::Amount{QStringLiteral("Mis sur compte"), euroText(status.debit.amount)};

    for (qsizetype index = 0; index < order.payments.size(); ++index) {
        const auto &payment = order.payments.at(index);
        // The number is the position in the whole list, account payments included: an account
        // payment followed by a card gives "Sur compte client", then "Paiement 2".
        const QString title = payment.methodKey.trimmed().toLower() == QLatin1String("account")
                                  ? QStringLiteral("Sur compte client")
                                  : QStringLiteral("Paiement ") + QString::number(index + 1);
        // NaN compares false with any number, so it needs its own test; NaN and negative amounts
        // are both shown as "0.00 EUR".
        const double amount = std::isnan(payment.amount) || payment.amount < 0.0 ? 0.0 : payment.amount;
        detail.payments << title + QStringLiteral(" : ") + euroText(amount) + QStringLiteral(" - ") +
                               payment.methodLabel;
    }
    return detail;
}

} // namespace customers
