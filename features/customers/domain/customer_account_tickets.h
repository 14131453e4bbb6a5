#pragma once

#include "features/orders/domain/customer_account.h"
#include "features/orders/domain/customer_account_movement.h"
#include "features/printing/domain/printable_ticket_document.h"

#include "platform/docdb/value.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace customers {

// A ticket of the account still to be paid, with what remains due on it.
struct CustomerStatementTicket {
    QString label{};
    double remaining = 0.0;

    friend bool operator==(const CustomerStatementTicket &, const CustomerStatementTicket &) = default;
};

// The account's credits settle first the debits of no ticket, then the ticket debits oldest
// first; the tickets left with more than 0.0001 due, oldest first.
QList<CustomerStatementTicket> openTicketStatements(const QList<orders::CustomerAccountMovement> &movements);

// "RELEVE COMPTE CLIENT": the balance and the 20 oldest open tickets.
printing::PrintableTicketDocument customerStatementDocument(const orders::CustomerAccount &account,
                                                            const QList<orders::CustomerAccountMovement> &movements,
                                                            const QDateTime &now);
// What makes two statements the same print: the customer, the count of open tickets and the balance.
docdb::Map customerStatementPayload(const orders::CustomerAccount &account,
                                    const QList<orders::CustomerAccountMovement> &movements);

// "RECU COMPTE CLIENT" of one credit.
printing::PrintableTicketDocument customerCreditReceiptDocument(const orders::CustomerAccount &account,
                                                                const QString &paymentMethodLabel, double amount,
                                                                const QDateTime &now);
// The credit's own movement id keeps apart two credits of the same amount and method,
// while a second tap on one receipt stays the same print.
docdb::Map customerCreditReceiptPayload(const orders::CustomerAccount &account, const QString &paymentMethodLabel,
                                        double amount, const QString &movementId);

} // namespace customers
