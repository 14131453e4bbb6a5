/*
 * Keeps one restaurant's customer accounts and their movements in a document store, behind the
 * CustomerAccountsStore interface. One-off reads and changes are tasks to be awaited, while the
 * watch methods return streams. Movements tied to an order are written by
 * FirestoreRoomOrdersStore, in the order's own transaction.
 */
#pragma once

#include "features/orders/application/customer_accounts_store.h"

#include "core/time/clock.h"
#include "platform/docdb/document_store.h"

#include <memory>

namespace orders {

// The customers' documents and their movements under the restaurant.
class CustomerAccountsRepository final : public CustomerAccountsStore {
public:
    CustomerAccountsRepository(std::shared_ptr<docdb::DocumentStore> store, QString restaurantId,
                               std::shared_ptr<const core::Clock> clock);

    QString customersPath() const;
    QString customerPath(const QString &customerId) const;
    QString movementsPath(const QString &customerId) const;

    // Arguments come by value because a coroutine keeps its own copies in its frame, where a
    // reference could dangle after a suspension.
    QCoro::Task<orders::CustomerAccount> createCustomer(orders::CustomerAccount account) override;
    QCoro::Task<void> updateCustomer(orders::CustomerAccount account) override;
    QCoro::Task<void> deactivateCustomer(QString customerId) override;
    QCoro::Task<void> reactivateCustomer(QString customerId) override;

    QCoro::Task<QList<orders::CustomerAccount>> readCustomers() override;
    state::Stream<QList<orders::CustomerAccount>> watchAllCustomers() const override;
    state::Stream<QList<orders::CustomerAccount>> watchCustomers() const override;
    // Default arguments follow the static type of the call: through a CustomerAccountsStore
    // pointer, this default does not apply.
    state::Stream<QList<orders::CustomerAccountMovement>> watchMovements(const QString &customerId,
                                                                        std::optional<int> limit = {}) const override;

    QCoro::Task<QList<orders::CustomerAccountMovement>> readNewestDebits(QString customerId, int limit) const override;

    QCoro::Task<orders::CustomerAccountTotals> readTotals(QString customerId) const override;
    state::Stream<orders::CustomerAccountTotals> watchTotals(const QString &customerId) const override;

    QCoro::Task<QString> addCredit(QString customerId, double amount, QString paymentMethodKey,
                                   QString paymentMethodLabel, QString note) override;
    QCoro::Task<void> addCreditAmountCorrection(orders::CustomerAccountMovement movement, double amount,
                                                QString reason) override;

    static QList<orders::CustomerAccount> sortCustomers(QList<orders::CustomerAccount> customers);
    static QString resolveDisplayName(const orders::CustomerAccount &account);

private:
    // Static and given its own store pointer and path, so a pending task needs no repository and
    // may outlive it.
    static QCoro::Task<orders::CustomerAccountTotals> totalsOf(std::shared_ptr<docdb::DocumentStore> store,
                                                               QString movementsPath);
    // A member coroutine's frame holds only the this pointer, not the object: unlike totalsOf, the
    // repository must still be alive whenever the body resumes and touches a member.
    QCoro::Task<void> mergeActive(QString customerId, bool active);
    QCoro::Task<void> ensureActiveCustomer(QString customerId);
    state::Stream<QList<orders::CustomerAccount>> watchCustomerQuery(bool activeOnly) const;

    std::shared_ptr<docdb::DocumentStore> m_store;
    QString m_restaurantId;
    std::shared_ptr<const core::Clock> m_clock;
};

} // namespace orders
