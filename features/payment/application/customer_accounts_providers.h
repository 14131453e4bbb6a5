#pragma once

#include "features/payment/data/customer_accounts_repository.h"

#include "platform/state/family.h"
#include "platform/state/provider.h"

#include <QList>
#include <memory>

namespace payment {

// Restaurant-scoped: rebuilt, with every stream below, when the active restaurant changes.
extern const state::Provider<std::shared_ptr<CustomerAccountsRepository>> customerAccountsRepositoryProvider;
// Every customer, inactive ones last (customer list).
extern const state::StreamProvider<QList<orders::CustomerAccount>> allCustomerAccountsStreamProvider;
// Active customers only (pickers).
extern const state::StreamProvider<QList<orders::CustomerAccount>> customerAccountsStreamProvider;
// One customer's ledger, newest first.
extern const state::StreamFamilyProvider<QList<orders::CustomerAccountMovement>, QString>
    customerMovementsStreamProvider;

} // namespace payment
