#pragma once

#include "features/orders/domain/customer_account_movement.h"

#include "platform/docdb/value.h"

#include <QList>

#include <optional>

namespace orders {

// Running totals of a customer's movements, kept on the customer document under "ledger" and
// changed in the same transaction as each movement, so that a page shows the balance and the
// open tickets without reading every movement ever written. A document written before it has
// none: its reader falls back to reading every movement once and stores what it found.
struct CustomerAccountLedger {
    double debitTotal = 0.0;
    double creditTotal = 0.0;
    // Debits without a ticket: the credits settle them before any ticket.
    double ticketlessDebitTotal = 0.0;
    qint64 movementCount = 0;

    // Debits minus credits, as customerAccountBalance of every movement.
    double balance() const { return debitTotal - creditTotal; }
    // What the credits leave unpaid of the ticket debits: the newest tickets carry it.
    double openTicketTotal() const;

    CustomerAccountLedger adding(const CustomerAccountMovement &movement) const;
    // A credit whose amount went from `from` to `to`.
    CustomerAccountLedger correctingCredit(double from, double to) const;
    static CustomerAccountLedger of(const QList<CustomerAccountMovement> &movements);

    docdb::Map toMap() const;
    // The ledger the customer document holds; none when absent or not as written here.
    static std::optional<CustomerAccountLedger> ofCustomer(const docdb::Map &customer);

    friend bool operator==(const CustomerAccountLedger &, const CustomerAccountLedger &) = default;
};

// Key of the ledger on the customer document, and of the count of movement writes made by
// writers that keep it: a reader that rebuilds the ledger from every movement stores it only
// if that count has not moved meanwhile.
inline constexpr auto kCustomerLedgerKey = "ledger";
inline constexpr auto kCustomerLedgerWritesKey = "ledgerWrites";

qint64 customerLedgerWrites(const docdb::Map &customer);

// What a transaction that writes a movement merges on the customer document it read: the
// ledger with the movement (when the document holds one) and one more ledger write.
docdb::Map customerLedgerAfterMovement(const docdb::Map &customer, const CustomerAccountMovement &movement);
docdb::Map customerLedgerAfterCreditCorrection(const docdb::Map &customer, double from, double to);

} // namespace orders
