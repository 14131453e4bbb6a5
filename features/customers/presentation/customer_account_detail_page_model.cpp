/*
 * Feeds the account page from live provider reads: the customer accounts, the counted totals and
 * the newest movements. The callbacks write into the shared m_listed; refreshMovements() then
 * walks the tickets and has the figures, ticket lists and movement lists rebuild their rows. A new
 * customer id or an attached scope restarts the reads through follow(), which first releases those
 * of the previous customer.
 */
#include "customer_account_detail_page_model.h"

#include "features/customers/application/customer_account_print_service.h"
#include "features/orders/application/customer_accounts_providers.h"
#include "features/payment/application/payment_flow_services.h"

#include "core/widgets/kit/page_kit.h"
#include "platform/plugins/share_plugin.h"
#include "platform/state/provider_container.h"

#include <QClipboard>
#include <QGuiApplication>

namespace customers {

CustomerAccountDetailPageModel::CustomerAccountDetailPageModel(QObject *parent)
    : ScopedViewModel(parent)
    , m_figures(new CustomerAccountFigures(*this))
    , m_tickets(new CustomerAccountTicketLists(*this))
    , m_movementLists(new CustomerAccountMovementLists(*this))
    , m_actions(new CustomerAccountActions(*this))
    , m_collection(new CustomerCollectionModel(this))
{
    // Messages of the collection model become messages of the page, so both reach the messenger
    // through the connection below.
    connect(m_collection, &CustomerCollectionModel::messageRequested, this,
            &CustomerAccountDetailPageModel::messageRequested);
    connect(this, &CustomerAccountDetailPageModel::messageRequested, this, [this](const QString &message) {
        if (auto *messenger = kit::messengerOf(scope()))
            messenger->show(message);
    });
    // Payments are correctable while the account is active: the lists follow the account too.
    connect(this, &CustomerAccountDetailPageModel::accountChanged, this, [this] {
        // The ticket lists are left out: their rows come from statuses and orders, not from the
        // account.
        m_figures->refresh();
        m_movementLists->refresh();
    });
}

CustomerAccountDetailPageModel::~CustomerAccountDetailPageModel()
{
    releaseReads();
}

void CustomerAccountDetailPageModel::releaseReads()
{
    // The subscriptions end first, so this page no longer listens to the providers when it
    // releases them. Without a container only the page's own handles are cleared.
    m_reads.movements = {};
    m_reads.totals = {};
    if (auto *providers = container()) {
        if (m_reads.movementsProvider)
            providers->release(*m_reads.movementsProvider);
        if (!m_reads.totalsCustomerId.isEmpty())
            providers->release(orders::customerTotalsStreamProvider(m_reads.totalsCustomerId));
    }
    // Forgetting both keys makes a second call harmless: follow() and the destructor each come
    // through here, and a provider must not be released twice for one read.
    m_reads.movementsProvider = nullptr;
    m_reads.totalsCustomerId.clear();
}

void CustomerAccountDetailPageModel::setCustomerId(const QString &customerId)
{
    if (customerId == m_listed.customerId)
        return;
    m_listed.customerId = customerId;
    // The previous account goes before the new reads start; cleared after follow(), it could wipe
    // an account just delivered.
    m_listed.account.reset();
    follow();
    emit accountChanged();
}

void CustomerAccountDetailPageModel::scopeAttached()
{
    m_actions->usePrinter([this](orders::CustomerAccount account, CustomerStatement statement) -> QCoro::Task<QString> {
        const auto service = container()->read(customerAccountPrintServiceProvider);
        auto printing = service->printStatement(std::move(account), std::move(statement));
        co_return co_await printing;
    });
    follow();
}

void CustomerAccountDetailPageModel::follow()
{
    m_reads.accounts = {};
    releaseReads();
    m_listed.movements = {};
    m_listed.totalsRead = {};
    // A limit of 0 means that nothing was asked for yet: hasMore() is then false, and
    // followMovements() does not take its early return.
    m_listed.limit = 0;
    if (!container() || m_listed.customerId.isEmpty()) {
        m_tickets->follow();
        return;
    }
    auto &providers = *container();
    m_reads.accounts = providers.listen(
        orders::allCustomerAccountsStreamProvider,
        [this](const state::AsyncValue<QList<orders::CustomerAccount>> &accounts) {
            const auto *list = accounts.valueOrNull();
            if (!list)
                return;
            const auto found = std::find_if(list->cbegin(), list->cend(),
                                            [this](const auto &account) { return account.id == m_listed.customerId; });
            // A customer missing from the list keeps the last known account, and an unchanged one
            // is not announced again.
            if (found == list->cend() || m_listed.account == *found)
                return;
            m_listed.account = *found;
            emit accountChanged();
        },
        true);
    // The totals are counted by the store; of the movements, only the newest pages are read.
    m_reads.totalsCustomerId = m_listed.customerId;
    m_reads.totals = providers.listen(
        orders::customerTotalsStreamProvider(m_listed.customerId),
        [this](const state::AsyncValue<orders::CustomerAccountTotals> &totals) {
            // A reload does not replace totals already read, so the page does not fall back to
            // "loading" while it shows figures.
            if (totals.isLoading() && m_listed.totalsRead.hasValue())
                return;
            m_listed.totalsRead = totals;
            refreshMovements();
        },
        true);
    followMovements(kMovementsPage);
    m_tickets->follow();
}

void CustomerAccountDetailPageModel::followMovements(int limit)
{
    if (limit == m_listed.limit && m_reads.movements.isActive())
        return;
    m_listed.limit = limit;
    auto &providers = *container();
    const auto setMovements = [this](const state::AsyncValue<QList<orders::CustomerAccountMovement>> &movements) {
        // The next page is on its way: the lists keep what they show meanwhile.
        if (movements.isLoading() && m_listed.movements.hasValue())
            return;
        m_listed.movements = movements;
        refreshMovements();
    };
    // Subscribed before the first list is handed over: that list may ask for a larger page.
    const auto &provider = orders::customerMovementsPageStreamProvider({m_listed.customerId, limit});
    // The new provider is recorded before the old one is released, and the comparison below keeps
    // a provider that is still in use from being released.
    const state::ProviderBase *previous = std::exchange(m_reads.movementsProvider, &provider);
    m_reads.movements = providers.listen(provider, setMovements);
    if (previous && previous != m_reads.movementsProvider)
        providers.release(*previous);
    // The current value is handed over last, because refreshMovements() may call followMovements()
    // again and then needs the provider, subscription and limit of this call in place.
    setMovements(providers.read(provider));
}

void CustomerAccountDetailPageModel::refreshMovements()
{
    const auto list = m_listed.movementList();
    // Fewer movements than asked for means there are no older ones: 37 for a limit of 50. Exactly
    // 50 leaves the question open until the read of 100 also returns 50.
    m_listed.allListed = m_listed.movements.hasValue() && list.size() < m_listed.limit;
    if (const auto *totals = m_listed.totalsRead.valueOrNull()) {
        m_listed.totals = *totals;
        // Only what is listed is walked: a large balance spans thousands of tickets, which
        // "Sur compte" shows a page at a time as the lists scroll.
        const auto walk = customerTicketWalk(m_listed.totals, list);
        m_listed.statuses = walk.statuses;
        // The open tickets are complete when the walk has placed the whole open amount, or when
        // nothing older is left to read.
        m_listed.openListed = walk.openPlaced || m_listed.allListed;
        // Some ticket is due yet none is listed (the newest movements are payments): one page more,
        // so that "Sur compte" does not say there is none.
        const bool openShown = std::any_of(m_listed.statuses.cbegin(), m_listed.statuses.cend(),
                                           [](const CustomerTicketStatus &status) { return !status.settled; });
        // Without the hasValue() test an unread list, being empty, would ask for larger and larger
        // pages. If the larger page is at hand at once, this call nests another
        // refreshMovements(); the refreshes below read m_listed again and so show its newest
        // state.
        if (!m_listed.openListed && !openShown && m_listed.movements.hasValue())
            followMovements(m_listed.limit + kMovementsPage);
    } else {
        // The walk needs the totals, so without them the figures go to zero and the tickets are
        // emptied, even when movements are listed.
        m_listed.totals = {};
        m_listed.statuses.clear();
        m_listed.openListed = false;
    }
    m_figures->refresh();
    m_tickets->refresh();
    m_movementLists->refresh();
    emit movementsChanged();
}

CustomerAccountDetailPageModel::LoadState CustomerAccountDetailPageModel::state() const
{
    // An error in either read wins over data in the other; the page shows data once both have a
    // value.
    if (m_listed.totalsRead.hasError() || m_listed.movements.hasError())
        return LoadState::Error;
    return m_listed.totalsRead.hasValue() && m_listed.movements.hasValue() ? LoadState::Data : LoadState::Loading;
}

QString CustomerAccountDetailPageModel::errorText() const
{
    // The totals are looked at first, so when both reads fail only the balance error is shown.
    // Being offline gets its own text in place of the raw error.
    const auto &totals = m_listed.totalsRead;
    if (totals.errorCode() == docdb::codes::unavailable)
        return QStringLiteral("Solde indisponible hors ligne : il est calcule sur le serveur a partir de tous les "
                              "mouvements du compte. Il s'affichera des le retour de la connexion.");
    if (totals.hasError())
        return QStringLiteral("Erreur solde : ") + totals.errorText();
    return m_listed.movements.hasError() ? QStringLiteral("Erreur mouvements : ") + m_listed.movements.errorText()
                                         : QString();
}

void CustomerAccountDetailPageModel::share(const QString &text, const QString &subject, const QString &copied)
{
    // A missing container or plugin counts as a failed share and ends in the clipboard fallback
    // below.
    auto *plugin = container() ? container()->read(payment::sharePluginProvider) : nullptr;
    const plugins::ShareOutcome outcome = plugin ? plugin->shareText(text, subject) : plugins::ShareOutcome::Failed;
    if (outcome == plugins::ShareOutcome::Shared)
        return;
    // The desktop has no share sheet: its share layer copied the text, and the screen says so.
    if (outcome == plugins::ShareOutcome::CopiedToClipboard) {
        emit messageRequested(copied);
        return;
    }
    // Nowhere to share: the text still reaches the clipboard.
    QGuiApplication::clipboard()->setText(text);
    emit messageRequested(QStringLiteral("Erreur partage. Texte copie. (partage indisponible)"));
}

} // namespace customers
