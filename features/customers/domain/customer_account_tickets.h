#pragma once

#include "features/customers/domain/customer_account_detail.h"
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

// What a statement says: the balance and every open ticket, oldest first.
struct CustomerStatement {
    double balance = 0.0;
    QList<CustomerStatementTicket> openTickets{};
};
// From every movement of the account.
CustomerStatement customerStatementOf(const QList<orders::CustomerAccountMovement> &movements);
// From the balance and the ticket statuses, newest first, that hold every open ticket.
CustomerStatement customerStatementOf(double balance, const QList<CustomerTicketStatus> &statuses);

// "RELEVE COMPTE CLIENT": the balance and the 20 oldest open tickets.
printing::PrintableTicketDocument customerStatementDocument(const orders::CustomerAccount &account,
                                                            const CustomerStatement &statement, const QDateTime &now);
// What makes two statements the same print: the customer, the count of open tickets and the balance.
docdb::Map customerStatementPayload(const orders::CustomerAccount &account, const CustomerStatement &statement);

// "RECU COMPTE CLIENT" of one credit.
printing::PrintableTicketDocument customerCreditReceiptDocument(const orders::CustomerAccount &account,
                                                                const QString &paymentMethodLabel, double amount,
                                                                const QDateTime &now);
// The credit's own movement id keeps apart two credits of the same amount and method,
// while a second tap on one receipt stays the same print.
docdb::Map customerCreditReceiptPayload(const orders::CustomerAccount &account, const QString &paymentMethodLabel,
                                        double amount, const QString &movementId);

} // namespace customers
