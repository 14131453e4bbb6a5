#pragma once

#include "features/orders/domain/customer_account_movement.h"

#include <QList>

namespace orders {

// What every movement of a customer adds up to. Never stored: computed from the movements,
// where they are kept (counts and sums over them), so that a page shows the balance and the
// open tickets without reading every movement ever written.
struct CustomerAccountTotals {
    double debitTotal = 0.0;
    double creditTotal = 0.0;
    // Debits without a ticket: the credits settle them before any ticket.
    double ticketlessDebitTotal = 0.0;
    qint64 movementCount = 0;

    // Debits minus credits, as customerAccountBalance of every movement.
    double balance() const { return debitTotal - creditTotal; }
    // What the credits leave unpaid of the ticket debits: the newest tickets carry it.
    double openTicketTotal() const;

    static CustomerAccountTotals of(const QList<CustomerAccountMovement> &movements);

    friend bool operator==(const CustomerAccountTotals &, const CustomerAccountTotals &) = default;
};

} // namespace orders
