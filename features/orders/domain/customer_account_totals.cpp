/*
 * Sums movements into debit, credit and ticketless totals in one pass, from which the unpaid
 * ticket amount is derived.
 */
#include "customer_account_totals.h"

#include <algorithm>

namespace orders {

double CustomerAccountTotals::openTicketTotal() const
{
    // Debits 80, ticketless 20 and credits 50 leave 30 for tickets, so 80 - 20 - 30 = 30 is open.
    const double available = std::max(creditTotal - ticketlessDebitTotal, 0.0);
    return std::max(debitTotal - ticketlessDebitTotal - available, 0.0);
}

CustomerAccountTotals CustomerAccountTotals::of(const QList<CustomerAccountMovement> &movements)
{
    CustomerAccountTotals totals;
    for (const auto &movement : movements) {
        if (movement.type == CustomerAccountMovementType::credit) {
            totals.creditTotal += movement.amount;
        } else {
            totals.debitTotal += movement.amount;
            if (movement.ticketId.trimmed().isEmpty())
                totals.ticketlessDebitTotal += movement.amount;
        }
        ++totals.movementCount;
    }
    return totals;
}

} // namespace orders
