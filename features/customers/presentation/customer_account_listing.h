#pragma once

#include "features/customers/domain/customer_account_tickets.h"
#include "features/orders/domain/customer_account.h"
#include "features/orders/domain/customer_account_movement.h"

#include "platform/state/async_value.h"

#include <optional>

namespace customers {

// What the account page has read of one account, shared by its parts: the account, its
// counted totals, the newest movements asked for and the tickets walked over them.
struct CustomerAccountListing {
    QString customerId;
    std::optional<orders::CustomerAccount> account;
    state::AsyncValue<QList<orders::CustomerAccountMovement>> movements;
    state::AsyncValue<orders::CustomerAccountTotals> totalsRead;
    // The totals shown (zero until counted).
    orders::CustomerAccountTotals totals;
    // The newest movements asked for.
    int limit = 0;
    bool allListed = false;
    // Every open ticket is among the listed movements.
    bool openListed = false;
    QList<CustomerTicketStatus> statuses;

    bool active() const { return !account || account->active; }
    QList<orders::CustomerAccountMovement> movementList() const
    {
        const auto *list = movements.valueOrNull();
        return list ? *list : QList<orders::CustomerAccountMovement>{};
    }
};

} // namespace customers
