#pragma once

#include "features/customers/domain/customer_list_texts.h"
#include "features/orders/domain/customer_account.h"
#include "features/orders/domain/customer_account_totals.h"

#include "core/widgets/view_model/scoped_view_model.h"
#include "platform/state/async_value.h"
#include "platform/state/subscription.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include "core/widgets/kit/map_rows_model.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>

namespace customers {

// "Clients": the restaurant's accounts with their live balances, searched and filtered.
// Each shown account follows its balance, counted by the store (never by reading every
// movement); it stops when the account leaves the list.
class CustomerAccountsPageModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LoadState state READ state NOTIFY rowsChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY rowsChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY rowsChanged)
    // 0 active, 1 inactive, 2 all.
    Q_PROPERTY(int visibility READ visibility WRITE setVisibility NOTIFY rowsChanged)
    // {id, displayName, business, subtitle, inactive, balanceChip, balanceTone}, keyed by account id
    Q_PROPERTY(kit::MapRowsModel *rows READ rows CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY rowsChanged)

public:
    enum class LoadState { Loading, Error, List };
    Q_ENUM(LoadState)

    // Starts following one account's totals; it stops when the subscription goes.
    using WatchTotals = std::function<state::Subscription(
        const QString &customerId, std::function<void(const state::AsyncValue<orders::CustomerAccountTotals> &)>)>;
    using StoreCustomer = std::function<QCoro::Task<orders::CustomerAccount>(orders::CustomerAccount)>;

    explicit CustomerAccountsPageModel(QObject *parent = nullptr);
    ~CustomerAccountsPageModel() override;

    void useServices(WatchTotals watchTotals, StoreCustomer storeCustomer);
    void setAccounts(const state::AsyncValue<QList<orders::CustomerAccount>> &accounts);

    LoadState state() const;
    QString errorText() const;
    QString searchText() const { return m_search; }
    void setSearchText(const QString &text);
    int visibility() const { return static_cast<int>(m_visibility); }
    void setVisibility(int visibility);
    kit::MapRowsModel *rows() const { return m_rows; }
    QString emptyText() const { return emptyCustomerListText(m_visibility); }
    // The listeners open now: one per shown account.
    int movementListeners() const { return static_cast<int>(m_listeners.size()); }
    // The shown accounts whose totals have arrived (or failed).
    int balancesKnown() const { return static_cast<int>(m_balances.size()); }

    // "Ajouter client": stores the account of the customer form the application hands over.
    Q_INVOKABLE void addCustomer(QObject *form);

signals:
    void rowsChanged();
    void messageRequested(const QString &message);

protected:
    void scopeAttached() override;

private:
    QList<orders::CustomerAccount> shown() const;
    void followShownBalances();
    QCoro::Task<void> store(orders::CustomerAccount account);

    WatchTotals m_watchTotals;
    StoreCustomer m_storeCustomer;
    state::AsyncValue<QList<orders::CustomerAccount>> m_accounts;
    QString m_search;
    CustomerVisibility m_visibility = CustomerVisibility::active;
    std::map<QString, state::Subscription> m_listeners;
    QHash<QString, double> m_balances;
    state::Subscription m_accountsSubscription;
    kit::MapRowsModel *const m_rows;
};

} // namespace customers
