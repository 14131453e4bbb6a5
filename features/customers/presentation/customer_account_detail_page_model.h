#pragma once

#include "features/customers/domain/customer_account_detail.h"
#include "features/customers/domain/customer_account_tickets.h"
#include "features/customers/presentation/customer_collection_model.h"
#include "features/orders/domain/customer_account.h"
#include "features/orders/domain/customer_account_movement.h"
#include "features/orders/domain/room_table_state.h"
#include "features/orders/application/customer_accounts_providers.h"

#include "core/widgets/view_model/scoped_view_model.h"
#include "platform/state/async_value.h"
#include "platform/state/subscription.h"

#include <QCoro/QCoroTask>

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace customers {

// One customer account: its figures, tickets, payments and journal, and its actions.
// The page follows the stored customer document, so an edit starts from the latest values.
class CustomerAccountDetailPageModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString customerId READ customerId WRITE setCustomerId NOTIFY accountChanged)
    Q_PROPERTY(QString title READ title NOTIFY accountChanged)
    Q_PROPERTY(bool active READ active NOTIFY accountChanged)
    // {icon, text}: the name card, then phone, e-mail, address and billing when present.
    Q_PROPERTY(QVariantList situation READ situation NOTIFY accountChanged)
    // "loading", "error" or "data".
    Q_PROPERTY(QString state READ state NOTIFY movementsChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY movementsChanged)
    Q_PROPERTY(QString debitText READ debitText NOTIFY movementsChanged)
    Q_PROPERTY(QString creditText READ creditText NOTIFY movementsChanged)
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY movementsChanged)
    // {index, title, subtitle, open}
    Q_PROPERTY(QVariantList openTickets READ openTickets NOTIFY movementsChanged)
    Q_PROPERTY(QVariantList settledTickets READ settledTickets NOTIFY movementsChanged)
    // {title, subtitle, amount, credit}
    Q_PROPERTY(QVariantList credits READ credits NOTIFY movementsChanged)
    Q_PROPERTY(QVariantList journal READ journal NOTIFY movementsChanged)
    // Older movements than those listed exist: the lists' ends ask for them (loadMore).
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY movementsChanged)
    Q_PROPERTY(customers::CustomerCollectionModel *collection READ collection CONSTANT)

public:
    using PrintStatement = std::function<QCoro::Task<QString>(orders::CustomerAccount, CustomerStatement)>;
    // Movements read at a time: the newest page first, then one more per scroll to the end.
    static constexpr int kMovementsPage = 50;

    explicit CustomerAccountDetailPageModel(QObject *parent = nullptr);
    ~CustomerAccountDetailPageModel() override;

    QString customerId() const { return m_customerId; }
    void setCustomerId(const QString &customerId);
    void setAccounts(const state::AsyncValue<QList<orders::CustomerAccount>> &accounts);
    void setMovements(const state::AsyncValue<QList<orders::CustomerAccountMovement>> &movements);
    void setTotals(const state::AsyncValue<orders::CustomerAccountTotals> &totals);
    // The orders listed on this device, where a ticket's detail is looked up: the open ones and
    // the recently closed ones (a ticket put on an account is closed as it is charged).
    void setOrders(const QList<orders::RoomTableState> &orders);
    void setClosedOrders(const QList<orders::RoomTableState> &orders);
    void usePrinter(PrintStatement printStatement) { m_printStatement = std::move(printStatement); }

    QString title() const { return m_account ? m_account->displayName : QString(); }
    bool active() const { return !m_account || m_account->active; }
    QVariantList situation() const;
    QString state() const;
    QString errorText() const;
    QString debitText() const;
    QString creditText() const;
    QString balanceText() const;
    QVariantList openTickets() const { return ticketRows(false); }
    QVariantList settledTickets() const { return ticketRows(true); }
    QVariantList credits() const;
    QVariantList journal() const;
    bool hasMore() const { return m_limit > 0 && !m_allListed; }
    // The newest movements asked for.
    int movementsLimit() const { return m_limit; }
    // The next page of older movements, when there are some.
    Q_INVOKABLE void loadMore();

    // Puts the account's latest values into the application's customer form, in edit mode.
    Q_INVOKABLE void fillEditForm(QObject *form) const;
    Q_INVOKABLE void editCustomer(QObject *form);
    Q_INVOKABLE void deactivate();
    Q_INVOKABLE void reactivate();
    // The statement of the tickets listed so far.
    Q_INVOKABLE QString statementText() const;
    // The statement of every open ticket: the debits past the listed movements are read then.
    QCoro::Task<QString> wholeStatementText();
    Q_INVOKABLE void shareStatement();
    Q_INVOKABLE void printStatement();
    // {title, text, shareText, subject} of the ticket whose debit movement has that id; with its
    // order also {hasOrder, chips [{icon, text}], lines [{title, amount, extras}],
    // amounts [{label, amount, emphasised}], payments}. Rows and dialogs name movements by id:
    // a movement arriving meanwhile moves every position.
    Q_INVOKABLE QVariantMap ticketDetails(const QString &movementId) const;
    Q_INVOKABLE void shareTicket(const QString &movementId);

    CustomerCollectionModel *collection() const { return m_collection; }
    // "Encaisser": opens the collection sheet with the balance, unless the account is inactive.
    Q_INVOKABLE void collect();
    // The payment with that movement id, as the correction dialog shows it:
    // {current, amount}; empty for anything but a payment.
    Q_INVOKABLE QVariantMap creditCorrection(const QString &movementId) const;
    // "Enregistrer correction": false, and nothing done, for an amount that is not a number or
    // negative, or a movement no longer listed.
    Q_INVOKABLE bool correctCredit(const QString &movementId, const QString &amountText, const QString &reason);

signals:
    void accountChanged();
    void movementsChanged();
    void messageRequested(const QString &message);
    void closeRequested();

protected:
    void scopeAttached() override;

private:
    QList<orders::CustomerAccountMovement> movementList() const;
    std::optional<orders::CustomerAccountMovement> listedCredit(const QString &movementId) const;
    QVariantList ticketRows(bool settled) const;
    QVariantList movementRows(bool creditsOnly) const;
    // `copied`: what the screen says when the share layer only put the text on the clipboard.
    void share(const QString &text, const QString &subject, const QString &copied);
    std::optional<orders::RoomTableState> orderOf(const CustomerTicketStatus &status) const;
    void follow();
    QCoro::Task<void> run(QCoro::Task<void> task, QString message, bool close);
    void followMovements(int limit);
    // Ends the live reads of this page in the shared container: a closed page leaves no query behind.
    void releaseReads();
    void refreshMovements();
    // Every open ticket's status, newest first: those listed, or, when the open amount lies
    // further back, the debits read now as far as it reaches.
    QCoro::Task<QList<CustomerTicketStatus>> openStatuses();
    QCoro::Task<void> shareWholeStatement();
    QCoro::Task<void> print(orders::CustomerAccount account);
    QCoro::Task<void> correct(orders::CustomerAccountMovement movement, double amount, QString reason);

    QString m_customerId;
    std::optional<orders::CustomerAccount> m_account;
    state::AsyncValue<QList<orders::CustomerAccountMovement>> m_movements;
    state::AsyncValue<orders::CustomerAccountTotals> m_totalsRead;
    // The totals shown (zero until counted).
    orders::CustomerAccountTotals m_totals;
    int m_limit = 0;
    bool m_allListed = false;
    // Every open ticket is among the listed movements.
    bool m_openListed = false;
    QList<CustomerTicketStatus> m_statuses;
    QList<orders::RoomTableState> m_orders;
    QList<orders::RoomTableState> m_closedOrders;
    PrintStatement m_printStatement;
    CustomerCollectionModel *m_collection;
    state::Subscription m_accountsSubscription;
    state::Subscription m_movementsSubscription;
    state::Subscription m_totalsSubscription;
    const state::ProviderBase *m_movementsProvider = nullptr;
    QString m_totalsCustomerId;
    state::Subscription m_ordersSubscription;
    state::Subscription m_closedOrdersSubscription;
};

} // namespace customers
