#pragma once

#include "features/orders/domain/customer_account.h"
#include "features/orders/domain/customer_account_movement.h"
#include "features/orders/domain/customer_account_totals.h"

#include "core/time/clock.h"
#include "platform/docdb/document_store.h"
#include "platform/state/stream.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>

#include <memory>
#include <stdexcept>

namespace payment {

// A check of the customer store failed; the message is the French text shown as is.
class CustomerAccountError : public std::runtime_error {
public:
    explicit CustomerAccountError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The customers of one restaurant and their ledgers. Debits are written by the order
// store inside the order transaction; this store writes customers, credits and
// corrections of credits. Cloud errors reach the caller unchanged.
class CustomerAccountsRepository {
public:
    CustomerAccountsRepository(std::shared_ptr<docdb::DocumentStore> store, QString restaurantId,
                               std::shared_ptr<const core::Clock> clock);

    QString customersPath() const;
    QString customerPath(const QString &customerId) const;
    QString movementsPath(const QString &customerId) const;

    // New document under an automatic id, written whole, active, both dates now.
    QCoro::Task<orders::CustomerAccount> createCustomer(orders::CustomerAccount account);
    // Merges the edited fields. "active" and "createdAt" are left as stored: an edit
    // made on an older copy must not undo a deactivation made meanwhile.
    QCoro::Task<void> updateCustomer(orders::CustomerAccount account);
    QCoro::Task<void> deactivateCustomer(QString customerId);
    QCoro::Task<void> reactivateCustomer(QString customerId);

    // Active customers only, sorted by display name.
    QCoro::Task<QList<orders::CustomerAccount>> readCustomers();
    // Active customers first, then inactive ones; each group by lower-cased name.
    state::Stream<QList<orders::CustomerAccount>> watchAllCustomers() const;
    state::Stream<QList<orders::CustomerAccount>> watchCustomers() const;
    // Newest first; movements without a date last. With a limit, the newest `limit` movements
    // by `createdAt` (a movement whose document has no such key at all is then left out).
    state::Stream<QList<orders::CustomerAccountMovement>> watchMovements(const QString &customerId,
                                                                        std::optional<int> limit = {}) const;

    // The newest `limit` debits by `createdAt`, newest first: where the tickets still open lie.
    QCoro::Task<QList<orders::CustomerAccountMovement>> readNewestDebits(QString customerId, int limit) const;

    // What every movement of the customer adds up to, counted and summed by the store (one
    // aggregate read, no movement read). Offline through the server it fails "unavailable".
    QCoro::Task<orders::CustomerAccountTotals> readTotals(QString customerId) const;
    // The same now, then again after each movement written or corrected: it follows the
    // movements created or corrected from a day before it started (a movement from a device
    // whose clock is behind still lands there), not every movement.
    state::Stream<orders::CustomerAccountTotals> watchTotals(const QString &customerId) const;

    // Records money collected on an active customer's account; returns the new
    // movement's id so that its receipt can name it.
    QCoro::Task<QString> addCredit(QString customerId, double amount, QString paymentMethodKey,
                                   QString paymentMethodLabel, QString note);
    // Changes a credit's amount in one transaction, keeping the history and a note line.
    QCoro::Task<void> addCreditAmountCorrection(orders::CustomerAccountMovement movement, double amount,
                                                QString reason);

    static QList<orders::CustomerAccount> sortCustomers(QList<orders::CustomerAccount> customers);
    static QString resolveDisplayName(const orders::CustomerAccount &account);

private:
    static QCoro::Task<orders::CustomerAccountTotals> totalsOf(std::shared_ptr<docdb::DocumentStore> store,
                                                               QString movementsPath);
    QCoro::Task<void> mergeActive(QString customerId, bool active);
    QCoro::Task<void> ensureActiveCustomer(QString customerId);
    state::Stream<QList<orders::CustomerAccount>> watchCustomerQuery(bool activeOnly) const;

    std::shared_ptr<docdb::DocumentStore> m_store;
    QString m_restaurantId;
    std::shared_ptr<const core::Clock> m_clock;
};

} // namespace payment
