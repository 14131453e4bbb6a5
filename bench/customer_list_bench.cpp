// The customer list of 500 accounts (two movements each) on one device's SQLite store: the
// page shown with every live balance, and a movement written by another device on the same
// file reaching its card (the store looks for other processes' commits every 50 ms).
#include "features/customers/presentation/customer_accounts_page_model.h"
#include "features/orders/application/customer_accounts_providers.h"
#include "features/orders/data/customer_accounts_repository.h"

#include "core/time/clock.h"
#include "core/widgets/view_model/provider_scope.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "platform/state/provider_container.h"
#include "tests/support/run_task.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

// Measures how long the customer page takes to show what is in the store, on a database file in a
// temporary directory. fill() writes the accounts through one Device, then a second Device on the
// same file lends its scope to a page, and QTest::qWaitFor() turns the event loop until the page
// reports the expected state. The two devices have separate stores, repositories and provider
// containers, so the file is what links them. The first benchmark times opening up to the last
// balance, the second one credit up to its new chip text.
constexpr int accountCount = 500;

// One device: its own store on the shared file and its providers.
struct Device {
    explicit Device(const QString &file)
        : documents(std::make_shared<docdb::SqliteDocumentStore>(file))
        , repository(std::make_shared<orders::CustomerAccountsRepository>(
              documents, QStringLiteral("resto-1"), std::make_shared<core::SystemClock>()))
    {
        providers.overrideWithValue(orders::customerAccountsRepositoryProvider, repository);
    }

    // Declaration order matters: the repository is built from documents, and scope is given
    // providers, so providers is built before it and destroyed after it.
    std::shared_ptr<docdb::SqliteDocumentStore> documents;
    std::shared_ptr<orders::CustomerAccountsRepository> repository;
    state::ProviderContainer providers;
    view_model::ProviderScope scope{providers};
};

// 500 accounts, each with a debit of 100 and a credit of 5: every card shows "Du 95.00 EUR".
QStringList fill(Device &device)
{
    QStringList ids;
    for (int i = 0; i < accountCount; ++i) {
        docdb::WriteBatch writes;
        // The number is padded to three digits, so i = 1 gives the id c001 and the name Client
        // 001, the text the second benchmark searches for.
        const QString id = QStringLiteral("c%1").arg(i, 3, 10, QLatin1Char('0'));
        ids << id;
        orders::CustomerAccount account;
        account.id = id;
        account.displayName = QStringLiteral("Client %1").arg(i, 3, 10, QLatin1Char('0'));
        // Accounts 0, 10, 20 and so on are inactive, 50 of the 500; the first benchmark still
        // waits for all 500 balances.
        account.active = i % 10 != 0;
        writes.set(device.repository->customerPath(id), account.toMap());
        for (const auto type : {orders::CustomerAccountMovementType::debit, orders::CustomerAccountMovementType::credit}) {
            orders::CustomerAccountMovement movement;
            movement.customerId = id;
            movement.type = type;
            movement.amount = type == orders::CustomerAccountMovementType::debit ? 100 : 5;
            movement.createdAt = QDateTime::currentDateTime();
            writes.set(device.repository->movementsPath(id) + QLatin1Char('/') + storageValue(type), movement.toMap());
        }
        testsupport::runTask(device.documents->commit(writes));
    }
    return ids;
}

void BM_CustomerListOfFiveHundredWithLiveBalances(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("customers.db"));
    Device writer(file);
    fill(writer);
    for (auto _ : state) {
        // Device and page are built and destroyed inside the timed loop; the page is declared
        // last, so it goes before the scope it points to.
        Device device(file);
        customers::CustomerAccountsPageModel page;
        page.setVisibility(2);
        page.setScope(&device.scope);
        if (!QTest::qWaitFor([&] { return page.balancesKnown() == accountCount; }, 20000))
            state.SkipWithError("balances never arrived");
        benchmark::DoNotOptimize(page.rows()->rowCount());
    }
}

void BM_MovementFromAnotherDeviceReachesItsCard(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("customers.db"));
    Device other(file);
    const QStringList ids = fill(other);
    Device device(file);
    customers::CustomerAccountsPageModel page;
    page.setScope(&device.scope);
    page.setSearchText(QStringLiteral("Client 001"));
    if (!QTest::qWaitFor([&] { return page.balancesKnown() == 1; }, 20000))
        state.SkipWithError("balance never arrived");
    double credited = 0;
    for (auto _ : state) {
        credited += 1;
        // The first credit expects Du 94.00 EUR and the twentieth Du 75.00 EUR; a text that
        // differs each time keeps the previous card from ending the wait.
        const QString expected = QStringLiteral("Du %1 EUR").arg(95 - credited, 0, 'f', 2);
        QElapsedTimer elapsed;
        elapsed.start();
        testsupport::runTask(other.repository->addCredit(ids[1], 1, QStringLiteral("cash"), QStringLiteral("Especes"),
                                                         QString()));
        if (!QTest::qWaitFor([&] { return page.rows()->rows().value(0).value("balanceChip") == expected; }, 5000))
            state.SkipWithError("the movement never reached its card");
        // The clock started before addCredit(), so the write is included; manual time is given in
        // seconds, hence the division by 1e9.
        state.SetIterationTime(elapsed.nsecsElapsed() / 1e9);
    }
}

} // namespace

BENCHMARK(BM_CustomerListOfFiveHundredWithLiveBalances)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_MovementFromAnotherDeviceReachesItsCard)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
