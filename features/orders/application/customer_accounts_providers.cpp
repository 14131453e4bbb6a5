/*
 * Builds the customer ledger store of the active restaurant and publishes its live queries as
 * streams. Each stream provider watches the repository provider instead of reading it once, so a
 * new repository restarts the streams on itself and none stays on the previous restaurant. The
 * family providers hold one stream per key, so two customers never share one.
 */
#include "customer_accounts_providers.h"

#include "features/orders/data/customer_accounts_repository.h"

#include "core/session/session_providers.h"
#include "platform/state/provider_container.h"

namespace orders {

// Created as a CustomerAccountsRepository but published as the CustomerAccountsStore interface,
// which keeps the data layer out of the header.
const state::Provider<std::shared_ptr<CustomerAccountsStore>> customerAccountsRepositoryProvider(
    QStringLiteral("customerAccountsRepositoryProvider"), [](state::Ref &ref) {
        return std::make_shared<CustomerAccountsRepository>(ref.watch(core::documentStoreProvider),
                                                            ref.watch(core::activeRestaurantScopeProvider),
                                                            ref.watch(core::clockProvider));
    });

const state::StreamProvider<QList<orders::CustomerAccount>> allCustomerAccountsStreamProvider(
    QStringLiteral("allCustomerAccountsStreamProvider"),
    [](state::Ref &ref) { return ref.watch(customerAccountsRepositoryProvider)->watchAllCustomers(); });

const state::StreamProvider<QList<orders::CustomerAccount>> customerAccountsStreamProvider(
    QStringLiteral("customerAccountsStreamProvider"),
    [](state::Ref &ref) { return ref.watch(customerAccountsRepositoryProvider)->watchCustomers(); });

const state::StreamFamilyProvider<QList<orders::CustomerAccountMovement>, QString> customerMovementsStreamProvider(
    QStringLiteral("customerMovementsStreamProvider"), [](state::Ref &ref, const QString &customerId) {
        return ref.watch(customerAccountsRepositoryProvider)->watchMovements(customerId);
    });

// The key orders by customer and then by limit, so the limits 20 and 40 of one customer are two
// keys with two streams: a larger limit opens a new stream and leaves the first as it was.
const state::StreamFamilyProvider<QList<orders::CustomerAccountMovement>, CustomerMovementsPage>
    customerMovementsPageStreamProvider(QStringLiteral("customerMovementsPageStreamProvider"),
                                        [](state::Ref &ref, const CustomerMovementsPage &page) {
                                            return ref.watch(customerAccountsRepositoryProvider)
                                                ->watchMovements(page.customerId, page.limit);
                                        });

// Totals need their own query, because adding up a page would count only its newest movements.
const state::StreamFamilyProvider<orders::CustomerAccountTotals, QString> customerTotalsStreamProvider(
    QStringLiteral("customerTotalsStreamProvider"), [](state::Ref &ref, const QString &customerId) {
        return ref.watch(customerAccountsRepositoryProvider)->watchTotals(customerId);
    });

} // namespace orders
