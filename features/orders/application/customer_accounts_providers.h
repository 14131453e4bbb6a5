#pragma once

#include "features/orders/application/customer_accounts_store.h"

#include "platform/state/family.h"
#include "platform/state/provider.h"

#include <QList>

#include <memory>
#include <tuple>

namespace orders {

// Restaurant-scoped: rebuilt, with every stream below, when the active restaurant changes.
extern const state::Provider<std::shared_ptr<CustomerAccountsStore>> customerAccountsRepositoryProvider;
// Every customer, inactive ones last (customer list).
extern const state::StreamProvider<QList<orders::CustomerAccount>> allCustomerAccountsStreamProvider;
// Active customers only (pickers).
extern const state::StreamProvider<QList<orders::CustomerAccount>> customerAccountsStreamProvider;
// One customer's ledger, newest first: every movement.
extern const state::StreamFamilyProvider<QList<orders::CustomerAccountMovement>, QString>
    customerMovementsStreamProvider;

// The newest `limit` movements of one customer, what the account page shows of its history.
struct CustomerMovementsPage {
    QString customerId;
    int limit = 0;
    friend bool operator<(const CustomerMovementsPage &a, const CustomerMovementsPage &b)
    {
        return std::tie(a.customerId, a.limit) < std::tie(b.customerId, b.limit);
    }
};
extern const state::StreamFamilyProvider<QList<orders::CustomerAccountMovement>, CustomerMovementsPage>
    customerMovementsPageStreamProvider;
// What every movement of one customer adds up to, counted by the store, again after each change.
extern const state::StreamFamilyProvider<orders::CustomerAccountTotals, QString> customerTotalsStreamProvider;

} // namespace orders
