/*
 * Takes the next order numbers from two counters in a single transaction. The public call trims
 * the namespace and goes through reserve, which runs reserveAttempt as the transaction body. That
 * body prepares both counters before it applies either, so all its reads come before its writes.
 */
#include "lease_service.h"

#include "order_counter.h"
#include "order_number_namespaces.h"

namespace numbering {

namespace {

QCoro::Task<CloudOrderNumberReservation> reserveAttempt(docdb::Transaction &tx, QString restaurantId,
                                                        QString dailyNamespace)
{
    const OrderCounterMutation continuous =
        co_await prepareOrderCounterMutation(tx, restaurantId, kContinuousOrderNamespace);
    std::optional<OrderCounterMutation> daily;
    // If the caller names the continuous namespace itself, a second raise would touch the same
    // counter, so one raise serves both fields: a continuous number of 12 gives {12, 12}.
    if (dailyNamespace != kContinuousOrderNamespace)
        daily = co_await prepareOrderCounterMutation(tx, restaurantId, dailyNamespace);
    applyOrderCounterMutation(tx, continuous);
    if (daily)
        applyOrderCounterMutation(tx, *daily);
    co_return CloudOrderNumberReservation{continuous.number, daily ? daily->number : continuous.number};
}

} // namespace

LeaseService::LeaseService(std::shared_ptr<docdb::DocumentStore> store, QString restaurantId)
    : m_store(std::move(store)), m_restaurantId(std::move(restaurantId))
{
}

QCoro::Task<std::optional<CloudOrderNumberReservation>> LeaseService::acquireLiveOrderNumbers(QString dailyNamespace)
{
    const QString daily = dailyNamespace.trimmed();
    if (daily.isEmpty())
        co_return std::nullopt;
    try {
        // The task must be awaited inside the try, since a failed transaction throws at the
        // co_await.
        auto task = reserve(m_store, m_restaurantId, daily);
        co_return co_await task;
    } catch (const docdb::CloudError &error) {
        if (!isTransientFailure(error))
            throw;
    }
    co_return std::nullopt;
}

QCoro::Task<CloudOrderNumberReservation> LeaseService::reserve(std::shared_ptr<docdb::DocumentStore> store,
                                                               QString restaurantId, QString dailyNamespace)
{
    auto body = [restaurantId, dailyNamespace](docdb::Transaction &tx) {
        return reserveAttempt(tx, restaurantId, dailyNamespace);
    };
    auto task = store->runTransaction(std::move(body));
    co_return co_await task;
}

// These four codes turn into an empty result in acquireLiveOrderNumbers; a code added here stops
// reaching the caller as an error.
bool LeaseService::isTransientFailure(const docdb::CloudError &error)
{
    const QString &code = error.code();
    return code == docdb::codes::unavailable || code == docdb::codes::deadlineExceeded
        || code == docdb::codes::failedPrecondition || code == docdb::codes::aborted;
}

} // namespace numbering
