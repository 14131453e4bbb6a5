#include "customer_account_detail_page_model.h"

#include "features/customers/application/customer_account_print_service.h"
#include "features/customers/domain/customer_ticket_detail.h"
#include "features/orders/application/room_order_providers.h"
#include "features/orders/application/room_session_list_providers.h"
#include "features/customers/presentation/customer_form_account.h"
#include "features/orders/application/customer_accounts_providers.h"
#include "features/payment/application/cash_register_settings_providers.h"
#include "features/payment/application/payment_flow_services.h"

#include "core/widgets/kit/page_kit.h"
#include "platform/docdb/french_error_texts.h"
#include "platform/plugins/share_plugin.h"
#include "platform/plugins/uncaught_error.h"
#include "platform/state/provider_container.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace customers {

namespace {

constexpr double openEpsilon = 0.0001;

QString euroAmountText(double amount)
{
    return QString::number(amount, 'f', 2) + QStringLiteral(" EUR");
}

QString fallbackTicketText(const CustomerTicketStatus &status)
{
    const bool open = status.remaining > openEpsilon;
    QStringList lines{status.title(), QString(), QStringLiteral("Type : Compte client"),
                      QStringLiteral("Montant : ") + euroAmountText(status.debit.amount),
                      QStringLiteral("Statut : ") + (open ? QStringLiteral("Sur compte") : QStringLiteral("Regle"))};
    if (open)
        lines << QStringLiteral("Reste a payer : ") + euroAmountText(status.remaining);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

CustomerAccountDetailPageModel::CustomerAccountDetailPageModel(QObject *parent)
    : ScopedViewModel(parent), m_collection(new CustomerCollectionModel(this))
{
    connect(m_collection, &CustomerCollectionModel::messageRequested, this,
            &CustomerAccountDetailPageModel::messageRequested);
    connect(this, &CustomerAccountDetailPageModel::messageRequested, this, [this](const QString &message) {
        if (auto *messenger = kit::messengerOf(scope()))
            messenger->show(message);
    });
}

CustomerAccountDetailPageModel::~CustomerAccountDetailPageModel()
{
    releaseReads();
}

void CustomerAccountDetailPageModel::releaseReads()
{
    m_movementsSubscription = {};
    m_totalsSubscription = {};
    if (auto *providers = container()) {
        if (m_movementsProvider)
            providers->release(*m_movementsProvider);
        if (!m_totalsCustomerId.isEmpty())
            providers->release(orders::customerTotalsStreamProvider(m_totalsCustomerId));
    }
    m_movementsProvider = nullptr;
    m_totalsCustomerId.clear();
}

void CustomerAccountDetailPageModel::setCustomerId(const QString &customerId)
{
    if (customerId == m_customerId)
        return;
    m_customerId = customerId;
    m_account.reset();
    follow();
    emit accountChanged();
}

void CustomerAccountDetailPageModel::scopeAttached()
{
    m_printStatement = [this](orders::CustomerAccount account, CustomerStatement statement) -> QCoro::Task<QString> {
        const auto service = container()->read(customerAccountPrintServiceProvider);
        auto printing = service->printStatement(std::move(account), std::move(statement));
        co_return co_await printing;
    };
    follow();
}

void CustomerAccountDetailPageModel::follow()
{
    m_accountsSubscription = {};
    releaseReads();
    m_movements = {};
    m_totalsRead = {};
    m_limit = 0;
    m_ordersSubscription = {};
    m_closedOrdersSubscription = {};
    if (!container() || m_customerId.isEmpty())
        return;
    auto &providers = *container();
    m_accountsSubscription = providers.listen(
        orders::allCustomerAccountsStreamProvider, [this](const auto &accounts) { setAccounts(accounts); }, true);
    // The totals are counted by the store; of the movements, only the newest pages are read.
    m_totalsCustomerId = m_customerId;
    m_totalsSubscription = providers.listen(
        orders::customerTotalsStreamProvider(m_customerId), [this](const auto &totals) { setTotals(totals); }, true);
    followMovements(kMovementsPage);
    m_ordersSubscription =
        providers.listen(orders::roomTablesProvider, [this](const auto &list) { setOrders(list); }, true);
    m_closedOrdersSubscription = providers.listen(
        orders::recentClosedRoomTablesProvider,
        [this](const state::AsyncValue<QList<orders::RoomTableState>> &closed) {
            if (const auto *list = closed.valueOrNull())
                setClosedOrders(*list);
        },
        true);
}

void CustomerAccountDetailPageModel::setOrders(const QList<orders::RoomTableState> &orders)
{
    m_orders = orders;
    emit movementsChanged();
}

void CustomerAccountDetailPageModel::setClosedOrders(const QList<orders::RoomTableState> &orders)
{
    m_closedOrders = orders;
    emit movementsChanged();
}

std::optional<orders::RoomTableState> CustomerAccountDetailPageModel::orderOf(const CustomerTicketStatus &status) const
{
    if (auto open = findOrderForTicket(m_orders, status.debit.ticketId))
        return open;
    return findOrderForTicket(m_closedOrders, status.debit.ticketId);
}

void CustomerAccountDetailPageModel::setAccounts(const state::AsyncValue<QList<orders::CustomerAccount>> &accounts)
{
    const auto *list = accounts.valueOrNull();
    if (!list)
        return;
    for (const auto &account : *list) {
        if (account.id != m_customerId)
            continue;
        if (m_account == account)
            return;
        m_account = account;
        emit accountChanged();
        return;
    }
}

void CustomerAccountDetailPageModel::setTotals(const state::AsyncValue<orders::CustomerAccountTotals> &totals)
{
    if (totals.isLoading() && m_totalsRead.hasValue())
        return;
    m_totalsRead = totals;
    refreshMovements();
}

void CustomerAccountDetailPageModel::followMovements(int limit)
{
    if (limit == m_limit && m_movementsSubscription.isActive())
        return;
    m_limit = limit;
    auto &providers = *container();
    // Subscribed before the first list is handed over: that list may ask for a larger page.
    const auto follow = [&](const auto &provider) {
        const state::ProviderBase *previous = std::exchange(m_movementsProvider, &provider);
        m_movementsSubscription =
            providers.listen(provider, [this](const auto &movements) { setMovements(movements); });
        if (previous && previous != m_movementsProvider)
            providers.release(*previous);
        setMovements(providers.read(provider));
    };
    follow(orders::customerMovementsPageStreamProvider({m_customerId, limit}));
}

void CustomerAccountDetailPageModel::loadMore()
{
    if (hasMore())
        followMovements(m_limit + kMovementsPage);
}

void CustomerAccountDetailPageModel::setMovements(
    const state::AsyncValue<QList<orders::CustomerAccountMovement>> &movements)
{
    // The next page is on its way: the lists keep what they show meanwhile.
    if (movements.isLoading() && m_movements.hasValue())
        return;
    m_movements = movements;
    refreshMovements();
}

void CustomerAccountDetailPageModel::refreshMovements()
{
    const auto list = movementList();
    m_allListed = m_movements.hasValue() && list.size() < m_limit;
    if (const auto *totals = m_totalsRead.valueOrNull()) {
        m_totals = *totals;
        // Only what is listed is walked: a large balance spans thousands of tickets, which
        // "Sur compte" shows a page at a time as the lists scroll.
        const auto walk = customerTicketWalk(m_totals, list);
        m_statuses = walk.statuses;
        m_openListed = walk.openPlaced || m_allListed;
        // Some ticket is due yet none is listed (the newest movements are payments): one page more,
        // so that "Sur compte" does not say there is none.
        const bool openShown = std::any_of(m_statuses.cbegin(), m_statuses.cend(),
                                           [](const CustomerTicketStatus &status) { return !status.settled; });
        if (!m_openListed && !openShown && m_movements.hasValue())
            followMovements(m_limit + kMovementsPage);
    } else {
        m_totals = {};
        m_statuses.clear();
        m_openListed = false;
    }
    emit movementsChanged();
}

QList<orders::CustomerAccountMovement> CustomerAccountDetailPageModel::movementList() const
{
    const auto *list = m_movements.valueOrNull();
    return list ? *list : QList<orders::CustomerAccountMovement>{};
}

QVariantList CustomerAccountDetailPageModel::situation() const
{
    if (!m_account)
        return {};
    const auto &account = *m_account;
    const bool business = account.type == orders::CustomerAccountType::business;
    const auto card = [](const QString &icon, const QString &text) {
        return QVariantMap{{QStringLiteral("icon"), icon}, {QStringLiteral("text"), text}};
    };
    QVariantList cards{card(business ? QStringLiteral("\U0001F3E2") : QStringLiteral("\U0001F464"),
                            account.displayName + QLatin1Char('\n') +
                                (business ? QStringLiteral("Professionnel") : QStringLiteral("Particulier")))};
    if (!account.phone.trimmed().isEmpty())
        cards << card(QStringLiteral("\U0001F4DE"), account.phone.trimmed());
    if (!account.email.trimmed().isEmpty())
        cards << card(QStringLiteral("\u2709"), account.email.trimmed());
    if (!account.address.trimmed().isEmpty())
        cards << card(QStringLiteral("\U0001F4CD"), account.address.trimmed());
    QStringList billing;
    if (!account.taxId.trimmed().isEmpty())
        billing << QStringLiteral("SIRET/Fiscal : ") + account.taxId.trimmed();
    if (!account.vatNumber.trimmed().isEmpty())
        billing << QStringLiteral("TVA : ") + account.vatNumber.trimmed();
    if (!billing.isEmpty())
        cards << card(QStringLiteral("\U0001F9FE"),
                      QStringLiteral("Informations facturation\n") + billing.join(QLatin1Char('\n')));
    return cards;
}

QString CustomerAccountDetailPageModel::state() const
{
    if (m_totalsRead.hasError() || m_movements.hasError())
        return QStringLiteral("error");
    return m_totalsRead.hasValue() && m_movements.hasValue() ? QStringLiteral("data") : QStringLiteral("loading");
}

QString CustomerAccountDetailPageModel::errorText() const
{
    if (m_totalsRead.errorCode() == docdb::codes::unavailable)
        return QStringLiteral("Solde indisponible hors ligne : il est calcule sur le serveur a partir de tous les "
                              "mouvements du compte. Il s'affichera des le retour de la connexion.");
    if (m_totalsRead.hasError())
        return QStringLiteral("Erreur solde : ") + m_totalsRead.errorText();
    return m_movements.hasError() ? QStringLiteral("Erreur mouvements : ") + m_movements.errorText() : QString();
}

QString CustomerAccountDetailPageModel::debitText() const
{
    return euroAmountText(m_totals.debitTotal);
}

QString CustomerAccountDetailPageModel::creditText() const
{
    return euroAmountText(m_totals.creditTotal);
}

QString CustomerAccountDetailPageModel::balanceText() const
{
    return euroAmountText(m_totals.balance());
}

QVariantList CustomerAccountDetailPageModel::ticketRows(bool settled) const
{
    QVariantList rows;
    for (const auto &status : m_statuses) {
        if (status.settled != settled)
            continue;
        const bool open = status.remaining > openEpsilon;
        const auto order = orderOf(status);
        rows << QVariantMap{
            {QStringLiteral("movementId"), status.debit.id},
            {QStringLiteral("title"), status.title()},
            {QStringLiteral("subtitle"),
             (open ? QStringLiteral("Reste ") + euroAmountText(status.remaining)
                   : QStringLiteral("Regle par credits client")) +
                 QStringLiteral(" - ") +
                 (order ? ticketOrderSummary(*order) : QStringLiteral("Detail non charge sur cet appareil"))},
            {QStringLiteral("open"), open}};
    }
    return rows;
}

QVariantList CustomerAccountDetailPageModel::credits() const
{
    return movementRows(true);
}

QVariantList CustomerAccountDetailPageModel::journal() const
{
    return movementRows(false);
}

QVariantList CustomerAccountDetailPageModel::movementRows(bool creditsOnly) const
{
    QVariantList rows;
    const auto movements = movementList();
    for (const auto &movement : movements) {
        const bool credit = movement.type == orders::CustomerAccountMovementType::credit;
        if (creditsOnly && !credit)
            continue;
        QStringList subtitle{credit ? QStringLiteral("Credit") : QStringLiteral("Debit")};
        if (!movement.ticketLabel.trimmed().isEmpty())
            subtitle << movement.ticketLabel.trimmed();
        if (!movement.paymentMethodLabel.trimmed().isEmpty())
            subtitle << movement.paymentMethodLabel.trimmed();
        if (movement.correctionCount > 0)
            subtitle << QStringLiteral("Corrige") + (movement.correctionReason.trimmed().isEmpty()
                                                         ? QString()
                                                         : QStringLiteral(" : ") + movement.correctionReason.trimmed());
        if (movement.createdAt)
            subtitle << movement.createdAt->toString(QStringLiteral("dd/MM/yyyy HH:mm"));
        rows << QVariantMap{{QStringLiteral("title"), movement.label},
                            {QStringLiteral("subtitle"), subtitle.join(QStringLiteral(" - "))},
                            {QStringLiteral("amount"), (credit ? QStringLiteral("-") : QStringLiteral("+")) +
                                                           euroAmountText(movement.amount)},
                            {QStringLiteral("credit"), credit},
                            {QStringLiteral("movementId"), movement.id},
                            // Payments are corrected from their own tab, while the account is active.
                            {QStringLiteral("correctable"), creditsOnly && active()}};
    }
    return rows;
}

void CustomerAccountDetailPageModel::fillEditForm(QObject *form) const
{
    if (form && m_account)
        QMetaObject::invokeMethod(form, "setInitial", Q_ARG(orders::CustomerAccount, *m_account));
}

void CustomerAccountDetailPageModel::editCustomer(QObject *form)
{
    if (!form || !m_account || !container())
        return;
    auto edited = customerAccountOfForm(*form);
    if (!edited)
        return;
    edited->id = m_account->id;
    const auto repository = container()->read(orders::customerAccountsRepositoryProvider);
    run(repository->updateCustomer(std::move(*edited)), QStringLiteral("Client modifie."), false);
}

void CustomerAccountDetailPageModel::deactivate()
{
    if (container())
        run(container()->read(orders::customerAccountsRepositoryProvider)->deactivateCustomer(m_customerId), {},
            true);
}

void CustomerAccountDetailPageModel::reactivate()
{
    if (container())
        run(container()->read(orders::customerAccountsRepositoryProvider)->reactivateCustomer(m_customerId),
            QStringLiteral("Client reactive."), true);
}

QCoro::Task<void> CustomerAccountDetailPageModel::run(QCoro::Task<void> task, QString message, bool close)
{
    QPointer<CustomerAccountDetailPageModel> self(this);
    try {
        co_await task;
    } catch (...) {
        // Not shown on the page: the application's handler has it.
        plugins::reportUncaughtError(docdb::userErrorText(std::current_exception()));
        co_return;
    }
    if (!self)
        co_return;
    if (!message.isEmpty())
        emit self->messageRequested(message);
    if (close)
        emit self->closeRequested();
}

QString CustomerAccountDetailPageModel::statementText() const
{
    return customerStatementText(m_account.value_or(orders::CustomerAccount{}), m_totals.balance(), m_statuses,
                                 QDateTime::currentDateTime());
}

void CustomerAccountDetailPageModel::share(const QString &text, const QString &subject, const QString &copied)
{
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

QCoro::Task<QList<CustomerTicketStatus>> CustomerAccountDetailPageModel::openStatuses()
{
    if (m_openListed || !container()) {
        // A copy: handed to co_return as it stands, the member would be moved from.
        QList<CustomerTicketStatus> listed = m_statuses;
        co_return listed;
    }
    QPointer<CustomerAccountDetailPageModel> self(this);
    const auto repository = container()->read(orders::customerAccountsRepositoryProvider);
    const orders::CustomerAccountTotals totals = m_totals;
    const QString customerId = m_customerId;
    for (int limit = 2 * std::max(m_limit, int(kMovementsPage));; limit *= 2) {
        auto reading = repository->readNewestDebits(customerId, limit);
        const auto debits = co_await reading;
        const auto walk = customerTicketWalk(totals, debits);
        if (walk.openPlaced || debits.size() < limit || !self)
            co_return walk.statuses;
    }
}

QCoro::Task<QString> CustomerAccountDetailPageModel::wholeStatementText()
{
    QPointer<CustomerAccountDetailPageModel> self(this);
    const orders::CustomerAccount account = m_account.value_or(orders::CustomerAccount{});
    const double balance = m_totals.balance();
    auto reading = openStatuses();
    const auto statuses = co_await reading;
    co_return customerStatementText(account, balance, statuses, QDateTime::currentDateTime());
}

QCoro::Task<void> CustomerAccountDetailPageModel::shareWholeStatement()
{
    QPointer<CustomerAccountDetailPageModel> self(this);
    try {
        auto reading = wholeStatementText();
        const QString text = co_await reading;
        if (self)
            self->share(text, {}, QStringLiteral("Releve copie dans le presse-papiers."));
    } catch (...) {
        plugins::reportUncaughtError(docdb::userErrorText(std::current_exception()));
    }
}

void CustomerAccountDetailPageModel::shareStatement()
{
    shareWholeStatement();
}

void CustomerAccountDetailPageModel::printStatement()
{
    if (m_printStatement && m_account)
        print(*m_account);
}

QCoro::Task<void> CustomerAccountDetailPageModel::print(orders::CustomerAccount account)
{
    QPointer<CustomerAccountDetailPageModel> self(this);
    try {
        const double balance = m_totals.balance();
        auto reading = openStatuses();
        const auto statuses = co_await reading;
        if (!self)
            co_return;
        auto printing = m_printStatement(std::move(account), customerStatementOf(balance, statuses));
        const QString message = co_await printing;
        if (self)
            emit self->messageRequested(message);
    } catch (...) {
        plugins::reportUncaughtError(docdb::userErrorText(std::current_exception()));
    }
}

QVariantMap CustomerAccountDetailPageModel::ticketDetails(const QString &movementId) const
{
    const auto found = std::find_if(m_statuses.cbegin(), m_statuses.cend(),
                                    [&](const CustomerTicketStatus &status) { return status.debit.id == movementId; });
    if (movementId.isEmpty() || found == m_statuses.cend())
        return {};
    const auto &status = *found;
    QVariantMap details{{QStringLiteral("title"), status.title()}, {QStringLiteral("hasOrder"), false}};
    const auto order = orderOf(status);
    if (!order) {
        details.insert(QStringLiteral("text"), QStringLiteral("Le ticket existe dans le journal du compte client, "
                                                              "mais le detail de commande n est pas encore charge "
                                                              "sur cet appareil."));
        details.insert(QStringLiteral("shareText"), fallbackTicketText(status));
        return details;
    }
    const auto detail = customerTicketOrderDetail(*order, status);
    QVariantList chips, lines, amounts;
    for (const auto &chip : detail.chips)
        chips << QVariantMap{{QStringLiteral("icon"), chip.icon}, {QStringLiteral("text"), chip.text}};
    for (const auto &line : detail.lines)
        lines << QVariantMap{{QStringLiteral("title"), line.title},
                             {QStringLiteral("amount"), line.amount},
                             {QStringLiteral("extras"), line.extras}};
    for (const auto &amount : detail.amounts)
        amounts << QVariantMap{{QStringLiteral("label"), amount.label},
                               {QStringLiteral("amount"), amount.amount},
                               {QStringLiteral("emphasised"), amount.emphasised}};
    details.insert(QStringLiteral("hasOrder"), true);
    details.insert(QStringLiteral("chips"), chips);
    details.insert(QStringLiteral("lines"), lines);
    details.insert(QStringLiteral("amounts"), amounts);
    details.insert(QStringLiteral("payments"), detail.payments);
    details.insert(QStringLiteral("shareText"), payment::OrdersShareService().buildTicketShareText(*order));
    details.insert(QStringLiteral("subject"), payment::OrdersShareService().buildShareSubject(*order));
    return details;
}

void CustomerAccountDetailPageModel::shareTicket(const QString &movementId)
{
    const auto details = ticketDetails(movementId);
    if (!details.isEmpty())
        share(details.value(QStringLiteral("shareText")).toString(),
              details.value(QStringLiteral("subject"), details.value(QStringLiteral("title"))).toString(),
              QStringLiteral("Ticket copie dans le presse-papiers."));
}

void CustomerAccountDetailPageModel::collect()
{
    if (!m_account || !container())
        return;
    if (!m_account->active) {
        emit messageRequested(QStringLiteral("Ce client est desactive. Reactivez-le avant d encaisser."));
        return;
    }
    auto &providers = *container();
    const auto settings = providers.read(payment::cashRegisterSettingsStreamProvider);
    const auto service = [&providers] { return providers.read(customerAccountPrintServiceProvider); };
    CustomerCollectionModel::Services services{
        .repository = [&providers] { return providers.read(orders::customerAccountsRepositoryProvider); },
        .methods = collectionPaymentMethods(settings.valueOrNull() ? *settings.valueOrNull()
                                                                   : payment::CashRegisterSettings::defaults()),
        .printReceipt = [service](orders::CustomerAccount account, QString label, double amount,
                                  QString movementId) -> QCoro::Task<QString> {
            auto printing = service()->printCreditReceipt(std::move(account), std::move(label), amount,
                                                          std::move(movementId));
            co_return co_await printing;
        },
        .share = [this](const QString &text) { share(text, {}, QStringLiteral("Recu copie dans le presse-papiers.")); }};
    m_collection->begin(*m_account, m_totals.balance(), std::move(services));
}

std::optional<orders::CustomerAccountMovement> CustomerAccountDetailPageModel::listedCredit(
    const QString &movementId) const
{
    const auto movements = movementList();
    const auto found = std::find_if(movements.cbegin(), movements.cend(), [&](const auto &movement) {
        return movement.id == movementId && movement.type == orders::CustomerAccountMovementType::credit;
    });
    if (movementId.isEmpty() || found == movements.cend())
        return std::nullopt;
    return *found;
}

QVariantMap CustomerAccountDetailPageModel::creditCorrection(const QString &movementId) const
{
    const auto credit = listedCredit(movementId);
    if (!credit)
        return {};
    const double amount = credit->amount;
    return {{QStringLiteral("current"), QStringLiteral("Montant actuel : ") + euroAmountText(amount)},
            {QStringLiteral("amount"), QString::number(amount, 'f', 2)}};
}

bool CustomerAccountDetailPageModel::correctCredit(const QString &movementId, const QString &amountText,
                                                   const QString &reason)
{
    const auto credit = listedCredit(movementId);
    if (!credit)
        return false;
    const double amount = parseCorrectionAmount(amountText);
    if (amount < 0.0)
        return false;
    if (reason.trimmed().isEmpty())
        emit messageRequested(QStringLiteral("Motif de correction obligatoire."));
    else
        correct(*credit, amount, reason.trimmed());
    return true;
}

QCoro::Task<void> CustomerAccountDetailPageModel::correct(orders::CustomerAccountMovement movement, double amount,
                                                          QString reason)
{
    QPointer<CustomerAccountDetailPageModel> self(this);
    QString message = QStringLiteral("Correction enregistree.");
    try {
        auto repository = container()->read(orders::customerAccountsRepositoryProvider);
        auto correcting = repository->addCreditAmountCorrection(std::move(movement), amount, std::move(reason));
        co_await correcting;
    } catch (...) {
        message = correctionFailureMessage(docdb::userErrorText(std::current_exception()));
    }
    if (self)
        emit self->messageRequested(message);
}

} // namespace customers
