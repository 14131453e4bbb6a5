#pragma once

#include "features/customers/presentation/customer_account_parts.h"
#include "features/customers/presentation/customer_collection_model.h"

#include "core/widgets/view_model/scoped_view_model.h"
#include "platform/state/subscription.h"

#include <QtQml/qqmlregistration.h>

namespace state {
class ProviderBase;
}

namespace customers {

// One customer account: the page reads the account, its counted totals and its newest movements,
// and hands them to its parts (figures, ticket lists, movement lists, actions). It follows the
// stored customer document, so an edit starts from the latest values.
class CustomerAccountDetailPageModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString customerId READ customerId WRITE setCustomerId NOTIFY accountChanged)
    Q_PROPERTY(QString title READ title NOTIFY accountChanged)
    Q_PROPERTY(bool active READ active NOTIFY accountChanged)
    Q_PROPERTY(LoadState state READ state NOTIFY movementsChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY movementsChanged)
    Q_PROPERTY(customers::CustomerAccountFigures *figures READ figures CONSTANT)
    Q_PROPERTY(customers::CustomerAccountTicketLists *tickets READ tickets CONSTANT)
    Q_PROPERTY(customers::CustomerAccountMovementLists *movements READ movements CONSTANT)
    Q_PROPERTY(customers::CustomerAccountActions *actions READ actions CONSTANT)
    Q_PROPERTY(customers::CustomerCollectionModel *collection READ collection CONSTANT)

public:
    enum class LoadState { Loading, Error, Data };
    Q_ENUM(LoadState)
    // Movements read at a time: the newest page first, then one more per scroll to the end.
    static constexpr int kMovementsPage = 50;

    explicit CustomerAccountDetailPageModel(QObject *parent = nullptr);
    ~CustomerAccountDetailPageModel() override;

    QString customerId() const { return m_listed.customerId; }
    void setCustomerId(const QString &customerId);
    QString title() const { return m_listed.account ? m_listed.account->displayName : QString(); }
    bool active() const { return m_listed.active(); }
    LoadState state() const;
    QString errorText() const;

    CustomerAccountFigures *figures() const { return m_figures; }
    CustomerAccountTicketLists *tickets() const { return m_tickets; }
    CustomerAccountMovementLists *movements() const { return m_movementLists; }
    CustomerAccountActions *actions() const { return m_actions; }
    CustomerCollectionModel *collection() const { return m_collection; }

signals:
    void accountChanged();
    void movementsChanged();
    void messageRequested(const QString &message);

protected:
    void scopeAttached() override;

private:
    // The parts read what is listed, the provider container, and share through the page.
    friend class CustomerAccountFigures;
    friend class CustomerAccountTicketLists;
    friend class CustomerAccountMovementLists;
    friend class CustomerAccountActions;

    // The live reads of the account, its totals and its movements.
    struct Reads {
        state::Subscription accounts;
        state::Subscription movements;
        state::Subscription totals;
        const state::ProviderBase *movementsProvider = nullptr;
        QString totalsCustomerId;
    };

    void follow();
    void followMovements(int limit);
    // Ends the live reads of this page in the shared container: a closed page leaves no query behind.
    void releaseReads();
    // Walks the tickets over the listed movements and redraws the parts.
    void refreshMovements();
    // `copied`: what the screen says when the share layer only put the text on the clipboard.
    void share(const QString &text, const QString &subject, const QString &copied);

    CustomerAccountListing m_listed;
    Reads m_reads;
    CustomerAccountFigures *const m_figures;
    CustomerAccountTicketLists *const m_tickets;
    CustomerAccountMovementLists *const m_movementLists;
    CustomerAccountActions *const m_actions;
    CustomerCollectionModel *const m_collection;
};

} // namespace customers
