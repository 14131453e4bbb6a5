#pragma once

#include "features/orders/domain/customer_account.h"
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

// "Releve client - ...": the balance and the tickets still to pay, newest first.
QString customerStatementText(const orders::CustomerAccount &account,
                              const QList<orders::CustomerAccountMovement> &movements, const QDateTime &now);

} // namespace customers
