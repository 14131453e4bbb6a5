#pragma once

#include "features/customers/presentation/customer_account_listing.h"
#include "features/orders/domain/room_table_state.h"

#include "core/widgets/kit/map_rows_model.h"
#include "platform/state/subscription.h"

#include <QCoro/QCoroTask>

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace customers {

class CustomerAccountDetailPageModel;

// The account's header figures: the situation cards, the debit, the credit and the balance.
class CustomerAccountFigures : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the account page")
    // {id, icon, text}: the name card, then phone, e-mail, address and billing when present.
    Q_PROPERTY(kit::MapRowsModel *situation READ situation CONSTANT)
    Q_PROPERTY(QString debitText READ debitText NOTIFY changed)
    Q_PROPERTY(QString creditText READ creditText NOTIFY changed)
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY changed)

public:
    explicit CustomerAccountFigures(CustomerAccountDetailPageModel &page);

    kit::MapRowsModel *situation() { return &m_situation; }
    QString debitText() const;
    QString creditText() const;
    QString balanceText() const;
    void refresh();

signals:
    void changed();

private:
    const CustomerAccountListing &m_listed;
    kit::MapRowsModel m_situation{{"icon", "text"}, this};
};

// "Sur compte" and "Regles": the tickets walked over the listed movements, keyed by their debit
// movement (a movement arriving meanwhile moves every position), and each ticket's detail.
class CustomerAccountTicketLists : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the account page")
    // {id (the debit movement's), title, subtitle, open}
    Q_PROPERTY(kit::MapRowsModel *open READ open CONSTANT)
    Q_PROPERTY(kit::MapRowsModel *settled READ settled CONSTANT)

public:
    explicit CustomerAccountTicketLists(CustomerAccountDetailPageModel &page);

    kit::MapRowsModel *open() { return &m_open; }
    kit::MapRowsModel *settled() { return &m_settled; }
    // The orders listed on this device, where a ticket's detail is looked up: the open ones and
    // the recently closed ones (a ticket put on an account is closed as it is charged).
    void setOrders(const QList<orders::RoomTableState> &orders);
    void setClosedOrders(const QList<orders::RoomTableState> &orders);
    void follow();
    void refresh();

    // {title, text, shareText, subject} of the ticket whose debit movement has that id; with its
    // order also {hasOrder, chips [{icon, text}], lines [{title, amount, extras}],
    // amounts [{label, amount, emphasised}], payments}.
    Q_INVOKABLE QVariantMap ticketDetails(const QString &movementId) const;
    Q_INVOKABLE void shareTicket(const QString &movementId);

private:
    std::optional<orders::RoomTableState> orderOf(const CustomerTicketStatus &status) const;
    QVariantList rows(bool settled) const;

    CustomerAccountDetailPageModel &m_page;
    kit::MapRowsModel m_open{{"title", "subtitle", "open"}, this};
    kit::MapRowsModel m_settled{{"title", "subtitle", "open"}, this};
    QList<orders::RoomTableState> m_orders;
    QList<orders::RoomTableState> m_closedOrders;
    state::Subscription m_ordersSubscription;
    state::Subscription m_closedOrdersSubscription;
};

// "Reglements" and "Journal": the listed movements, newest first, keyed by movement id; the
// next page of older ones; a payment's correction.
class CustomerAccountMovementLists : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the account page")
    // {id, title, subtitle, amount, credit, correctable}
    Q_PROPERTY(kit::MapRowsModel *credits READ credits CONSTANT)
    Q_PROPERTY(kit::MapRowsModel *journal READ journal CONSTANT)
    // Older movements than those listed exist: the lists' ends ask for them (loadMore).
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)

public:
    explicit CustomerAccountMovementLists(CustomerAccountDetailPageModel &page);

    kit::MapRowsModel *credits() { return &m_credits; }
    kit::MapRowsModel *journal() { return &m_journal; }
    bool hasMore() const;
    // The newest movements asked for.
    int movementsLimit() const;
    // The next page of older movements, when there are some.
    Q_INVOKABLE void loadMore();
    void refresh();

    // The payment with that movement id, as the correction dialog shows it:
    // {current, amount}; empty for anything but a payment.
    Q_INVOKABLE QVariantMap creditCorrection(const QString &movementId) const;
    // "Enregistrer correction": false, and nothing done, for an amount that is not a number or
    // negative, or a movement no longer listed.
    Q_INVOKABLE bool correctCredit(const QString &movementId, const QString &amountText, const QString &reason);

signals:
    void changed();

private:
    std::optional<orders::CustomerAccountMovement> listedCredit(const QString &movementId) const;
    QVariantList rows(bool creditsOnly) const;
    QCoro::Task<void> correct(orders::CustomerAccountMovement movement, double amount, QString reason);

    CustomerAccountDetailPageModel &m_page;
    kit::MapRowsModel m_credits{{"title", "subtitle", "amount", "credit", "correctable"}, this};
    kit::MapRowsModel m_journal{{"title", "subtitle", "amount", "credit", "correctable"}, this};
};

// The account's actions: edit, deactivate / reactivate, "Encaisser", and the statement sent or
// printed.
class CustomerAccountActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the account page")

public:
    using PrintStatement = std::function<QCoro::Task<QString>(orders::CustomerAccount, CustomerStatement)>;

    explicit CustomerAccountActions(CustomerAccountDetailPageModel &page);
    void usePrinter(PrintStatement printStatement) { m_printStatement = std::move(printStatement); }

    // Puts the account's latest values into the application's customer form, in edit mode.
    Q_INVOKABLE void fillEditForm(QObject *form) const;
    Q_INVOKABLE void editCustomer(QObject *form);
    Q_INVOKABLE void deactivate();
    Q_INVOKABLE void reactivate();
    // "Encaisser": opens the collection sheet with the balance, unless the account is inactive.
    Q_INVOKABLE void collect();
    // The statement of the tickets listed so far.
    Q_INVOKABLE QString statementText() const;
    // The statement of every open ticket: the debits past the listed movements are read then.
    QCoro::Task<QString> wholeStatementText();
    Q_INVOKABLE void shareStatement();
    Q_INVOKABLE void printStatement();

signals:
    void closeRequested();

private:
    QCoro::Task<void> run(QCoro::Task<void> task, QString message, bool close);
    // Every open ticket's status, newest first: those listed, or, when the open amount lies
    // further back, the debits read now as far as it reaches.
    QCoro::Task<QList<CustomerTicketStatus>> openStatuses();
    QCoro::Task<void> shareWholeStatement();
    QCoro::Task<void> print(orders::CustomerAccount account);

    CustomerAccountDetailPageModel &m_page;
    PrintStatement m_printStatement;
};

} // namespace customers
