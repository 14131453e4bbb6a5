#pragma once

#include "features/orders/domain/customer_account.h"
#include "features/orders/domain/customer_account_movement.h"
#include "features/orders/domain/customer_account_totals.h"

#include "platform/state/stream.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace orders {

// A check of the customer store failed; the message is the French text shown as is.
class CustomerAccountError : public std::runtime_error {
public:
    explicit CustomerAccountError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The customers of one restaurant and their ledgers, as the pages and the other areas reach
// them; the data layer keeps the documents. Debits are written by the order store inside the
// order transaction; this store writes customers, credits and corrections of credits. Cloud
// errors reach the caller unchanged.
class CustomerAccountsStore {
public:
    virtual ~CustomerAccountsStore() = default;

    // New document under an automatic id, written whole, active, both dates now.
    virtual QCoro::Task<orders::CustomerAccount> createCustomer(orders::CustomerAccount account) = 0;
    // Merges the edited fields. "active" and "createdAt" are left as stored: an edit
    // made on an older copy must not undo a deactivation made meanwhile.
    virtual QCoro::Task<void> updateCustomer(orders::CustomerAccount account) = 0;
    virtual QCoro::Task<void> deactivateCustomer(QString customerId) = 0;
    virtual QCoro::Task<void> reactivateCustomer(QString customerId) = 0;

    // Active customers only, sorted by display name.
    virtual QCoro::Task<QList<orders::CustomerAccount>> readCustomers() = 0;
    // Active customers first, then inactive ones; each group by lower-cased name.
    virtual state::Stream<QList<orders::CustomerAccount>> watchAllCustomers() const = 0;
    virtual state::Stream<QList<orders::CustomerAccount>> watchCustomers() const = 0;
    // Newest first; movements without a date last. With a limit, the newest `limit` movements
    // by `createdAt` (a movement whose document has no such key at all is then left out).
    virtual state::Stream<QList<orders::CustomerAccountMovement>> watchMovements(
        const QString &customerId, std::optional<int> limit = {}) const = 0;

    // The newest `limit` debits by `createdAt`, newest first: where the tickets still open lie.
    virtual QCoro::Task<QList<orders::CustomerAccountMovement>> readNewestDebits(QString customerId,
                                                                                 int limit) const = 0;

    // What every movement of the customer adds up to, counted and summed by the store (one
    // aggregate read, no movement read). Offline through the server it fails "unavailable".
    virtual QCoro::Task<orders::CustomerAccountTotals> readTotals(QString customerId) const = 0;
    // The same now, then again after each movement written or corrected: it follows the
    // movements created or corrected from a day before it started (a movement from a device
    // whose clock is behind still lands there), not every movement.
    virtual state::Stream<orders::CustomerAccountTotals> watchTotals(const QString &customerId) const = 0;

    // Records money collected on an active customer's account; returns the new
    // movement's id so that its receipt can name it.
    virtual QCoro::Task<QString> addCredit(QString customerId, double amount, QString paymentMethodKey,
                                           QString paymentMethodLabel, QString note) = 0;
    // Changes a credit's amount in one transaction, keeping the history and a note line.
    virtual QCoro::Task<void> addCreditAmountCorrection(orders::CustomerAccountMovement movement, double amount,
                                                        QString reason) = 0;
};

} // namespace orders
