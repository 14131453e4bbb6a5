/*
 * Keeps the customer list page in step with three inputs: the accounts, the search and visibility
 * choice, and one running balance per shown account. A change of accounts or filter first adjusts
 * which balances are followed, then emits rowsChanged, which rebuilds the rows from the filtered
 * accounts and the balance table. A balance that arrives later only updates that table and emits
 * the same signal. Adding a customer runs as a separate coroutine and does not touch the list,
 * which changes only through setAccounts.
 */
#include "customer_accounts_page_model.h"

#include "features/customers/presentation/customer_form_account.h"
#include "features/orders/application/customer_accounts_providers.h"

#include "core/widgets/kit/page_kit.h"
#include "platform/docdb/french_error_texts.h"
#include "platform/plugins/uncaught_error.h"
#include "platform/state/provider_container.h"

#include <QPointer>

namespace customers {

namespace {

QVariantList customerRows(const QList<orders::CustomerAccount> &shown, const QHash<QString, double> &balances)
{
    QVariantList rows;
    for (const auto &account : shown) {
        const double balance = balances.value(account.id, 0.0);
        // An account whose balance does not count gets an empty chip text, but its tone is still
        // filled in.
        const bool counted = hasCustomerBalance(balance);
        rows << QVariantMap{{QStringLiteral("id"), account.id},
                            {QStringLiteral("displayName"), account.displayName},
                            {QStringLiteral("business"), account.type == orders::CustomerAccountType::business},
                            {QStringLiteral("subtitle"), customerCardSubtitle(account)},
                            {QStringLiteral("inactive"), !account.active},
                            {QStringLiteral("balanceChip"), counted ? customerBalanceChipText(balance) : QString()},
                            {QStringLiteral("balanceTone"), int(customerBalanceTone(balance))}};
    }
    return rows;
}

} // namespace

CustomerAccountsPageModel::CustomerAccountsPageModel(QObject *parent)
    : ScopedViewModel(parent)
    , m_rows(new kit::MapRowsModel({"displayName", "business", "subtitle", "inactive", "balanceChip", "balanceTone"},
                                   this))
{
    // A changed balance or search redraws the cards that change, keyed by account.
    connect(this, &CustomerAccountsPageModel::rowsChanged, this,
            [this] { m_rows->setRows(customerRows(shown(), m_balances)); });
    connect(this, &CustomerAccountsPageModel::messageRequested, this, [this](const QString &message) {
        // Without a messenger in the scope the message is dropped.
        if (auto *messenger = kit::messengerOf(scope()))
            messenger->show(message);
    });
}

CustomerAccountsPageModel::~CustomerAccountsPageModel() = default;

void CustomerAccountsPageModel::useServices(WatchTotals watchTotals, StoreCustomer storeCustomer)
{
    m_watchTotals = std::move(watchTotals);
    m_storeCustomer = std::move(storeCustomer);
    // Accounts may have been set before the services, when nothing could be followed, so following
    // is tried again here. Accounts already followed keep their subscription.
    followShownBalances();
}

void CustomerAccountsPageModel::scopeAttached()
{
    auto &providers = *container();
    useServices(
        [&providers](const QString &customerId, auto callback) {
            return providers.listen(orders::customerTotalsStreamProvider(customerId), std::move(callback), true);
        },
        [&providers](orders::CustomerAccount account) -> QCoro::Task<orders::CustomerAccount> {
            // The captured reference lives in the closure the page holds, so it is read before the
            // first suspension. After that only locals of the coroutine are needed.
            const auto repository = providers.read(orders::customerAccountsRepositoryProvider);
            auto creating = repository->createCustomer(std::move(account));
            co_return co_await creating;
        });
    m_accountsSubscription = providers.listen(
        orders::allCustomerAccountsStreamProvider, [this](const auto &accounts) { setAccounts(accounts); }, true);
}

void CustomerAccountsPageModel::setAccounts(const state::AsyncValue<QList<orders::CustomerAccount>> &accounts)
{
    m_accounts = accounts;
    followShownBalances();
    emit rowsChanged();
}

CustomerAccountsPageModel::LoadState CustomerAccountsPageModel::state() const
{
    // The error is tested first, so it wins even when a value is held as well.
    if (m_accounts.hasError())
        return LoadState::Error;
    return m_accounts.hasValue() ? LoadState::List : LoadState::Loading;
}

QString CustomerAccountsPageModel::errorText() const
{
    return m_accounts.hasError() ? QStringLiteral("Erreur clients : ") + m_accounts.errorText() : QString();
}

void CustomerAccountsPageModel::setSearchText(const QString &text)
{
    if (text == m_search)
        return;
    m_search = text;
    followShownBalances();
    emit rowsChanged();
}

void CustomerAccountsPageModel::setVisibility(int visibility)
{
    // Clamping comes before the comparison: 7 becomes 2, and does nothing if 2 is already chosen.
    const auto chosen = static_cast<CustomerVisibility>(std::clamp(visibility, 0, 2));
    if (chosen == m_visibility)
        return;
    m_visibility = chosen;
    followShownBalances();
    emit rowsChanged();
}

QList<orders::CustomerAccount> CustomerAccountsPageModel::shown() const
{
    const auto *accounts = m_accounts.valueOrNull();
    return accounts ? filterCustomerAccounts(*accounts, m_visibility, m_search) : QList<orders::CustomerAccount>{};
}

// Rebuilds the set of subscriptions by moving over those still wanted. With A and B followed and B
// and C now shown, B's subscription is moved, C's is started, and A's is released along with its
// balance.
void CustomerAccountsPageModel::followShownBalances()
{
    if (!m_watchTotals)
        return;
    std::map<QString, state::Subscription> kept;
    for (const auto &account : shown()) {
        const QString id = account.id;
        if (auto existing = m_listeners.find(id); existing != m_listeners.end()) {
            kept.emplace(id, std::move(existing->second));
            continue;
        }
        // Until the totals arrive, and when they fail, the balance counts as 0.
        m_balances.remove(id);
        // The callback touches the balances but not m_listeners, which is still the old set while
        // this loop runs.
        kept.emplace(id, m_watchTotals(id, [this, id](const auto &totals) {
                         if (totals.isLoading())
                             return;
                         const auto *counted = totals.valueOrNull();
                         const double balance = counted ? counted->balance() : 0.0;
                         // The contains test lets a first total of 0 be recorded, so that
                         // balancesKnown counts it; later equal totals cause no redraw.
                         if (m_balances.contains(id) && m_balances.value(id) == balance)
                             return;
                         m_balances.insert(id, balance);
                         emit rowsChanged();
                     }));
    }
    m_listeners = std::move(kept);
    // Must follow the assignment above, since it keeps only balances with a current listener.
    m_balances.removeIf([this](const auto &balance) { return !m_listeners.contains(balance.key()); });
}


void CustomerAccountsPageModel::addCustomer(QObject *form)
{
    if (!form || !m_storeCustomer)
        return;
    if (auto account = customerAccountOfForm(*form))
        store(std::move(*account));
}

QCoro::Task<void> CustomerAccountsPageModel::store(orders::CustomerAccount account)
{
    // The page can be destroyed while the store is awaited, so after that point it is reached only
    // through this pointer.
    QPointer<CustomerAccountsPageModel> self(this);
    try {
        auto storing = m_storeCustomer(std::move(account));
        const orders::CustomerAccount stored = co_await storing;
        if (self)
            emit self->messageRequested(QStringLiteral("Client ajoute : ") + stored.displayName);
    } catch (...) {
        // Not shown on the page: the application's handler has it.
        plugins::reportUncaughtError(docdb::userErrorText(std::current_exception()));
    }
}

} // namespace customers
