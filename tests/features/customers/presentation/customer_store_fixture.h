#pragma once

#include "features/orders/application/room_order_providers.h"
#include "features/orders/application/room_session_list_providers.h"
#include "features/orders/application/customer_accounts_providers.h"
#include "features/orders/data/customer_accounts_repository.h"

#include "support/fake_clock.h"
#include "core/widgets/view_model/provider_scope.h"
#include "platform/state/provider_container.h"
#include "support/run_task.h"
#include "support/test_store.h"
#include "tests/support/wait_limit.h"

#include <QTest>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace customerstest {

// A real customer store on an embedded file, read by the pages through the application's providers.
struct CustomerStoreFixture {
    CustomerStoreFixture()
    {
        container.overrideWithValue(orders::customerAccountsRepositoryProvider, repository);
        // No order listed on this device until a test says otherwise.
        container.overrideWithValue(orders::roomTablesProvider, QList<orders::RoomTableState>{});
        // Closed orders: those a test puts here, once it invalidates the provider.
        container.overrideWith(orders::recentClosedRoomTablesProvider, [this](state::Ref &) {
            return state::Stream<QList<orders::RoomTableState>>::value(closedOrders);
        });
    }

    static bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, testsupport::kWaitLimitMs); }

    // Writes a movement document as the order store and the credit flow write them.
    void writeMovement(const QString &movementId, const orders::CustomerAccountMovement &movement)
    {
        const QString path = repository->movementsPath(movement.customerId) + QLatin1Char('/') + movementId;
        testsupport::runTask(test.store->set(path, movement.toMap()));
    }

    testsupport::TestStore test;
    std::shared_ptr<core::FakeClock> clock =
        std::make_shared<core::FakeClock>(QDateTime(QDate(2025, 3, 5), QTime(14, 7), Qt::LocalTime));
    std::shared_ptr<orders::CustomerAccountsRepository> repository =
        std::make_shared<orders::CustomerAccountsRepository>(test.store, QStringLiteral("resto-1"), clock);
    QList<orders::RoomTableState> closedOrders;
    state::ProviderContainer container;
    view_model::ProviderScope scope{container};
};

// The place of the method with this key among those a "method" dialog offers; -1 when absent.
inline int offeredMethodIndex(const QVariantMap &dialogArgs, const QString &key)
{
    const auto methods = dialogArgs.value(QStringLiteral("methods")).toList();
    for (qsizetype i = 0; i < methods.size(); ++i)
        if (methods.at(i).toMap().value(QStringLiteral("key")).toString() == key)
            return int(i);
    return -1;
}

} // namespace customerstest
