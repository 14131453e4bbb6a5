#pragma once

#include "features/orders/domain/customer_account.h"
#include "features/orders/domain/customer_account_totals.h"
#include "features/orders/domain/customer_account_movement.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace customers {

// One ticket put on the account, with the part of the customer's payments it received.
struct CustomerTicketStatus {
    orders::CustomerAccountMovement debit{};
    double allocatedCredit = 0.0;
    double remaining = 0.0;
    bool settled = false;

    // The ticket label, or the movement's label when there is none.
    QString title() const;
};

// The credits settle first the debits of no ticket, then the ticket debits oldest first;
// the statuses newest first.
QList<CustomerTicketStatus> customerTicketStatuses(const QList<orders::CustomerAccountMovement> &movements);

// The same rule from the totals of every movement and only the newest ones: what the credits
// leave unpaid lies on the newest tickets, so they are walked newest first until it is placed.
struct CustomerTicketWalk {
    QList<CustomerTicketStatus> statuses{}; // the ticket debits among the movements walked, newest first
    bool openPlaced = false;                // every ticket still open is among them
};
CustomerTicketWalk customerTicketWalk(const orders::CustomerAccountTotals &totals,
                                      const QList<orders::CustomerAccountMovement> &newestFirst);

// "Releve client - ...": the balance and the tickets still to pay, newest first.
QString customerStatementText(const orders::CustomerAccount &account,
                              const QList<orders::CustomerAccountMovement> &movements, const QDateTime &now);
QString customerStatementText(const orders::CustomerAccount &account, double balance,
                              const QList<CustomerTicketStatus> &statuses, const QDateTime &now);

} // namespace customers
