/*
 * Implements the parts of the account page: figures and contact cards, ticket lists, movement
 * lists, and the actions on the account. They are child objects of the page and read its shared
 * m_listed, which the page fills before calling refresh() to have rows rebuilt. Rows carry
 * movement ids, and a ticket or payment is looked up again by that id when it is opened, shared or
 * corrected. The actions run as coroutines that may outlast the page, so they copy what they need
 * before waiting and check a QPointer before they touch the page again.
 */
#include "customer_account_parts.h"

#include "features/customers/application/customer_account_print_service.h"
#include "features/customers/domain/customer_account_detail.h"
#include "features/customers/domain/customer_credit_collection.h"
#include "features/customers/domain/customer_ticket_detail.h"
#include "features/customers/presentation/customer_account_detail_page_model.h"
#include "features/customers/presentation/customer_form_account.h"
#include "features/orders/application/room_order_providers.h"
#include "features/orders/application/room_session_list_providers.h"
#include "features/payment/application/cash_register_settings_providers.h"
#include "features/orders/application/customer_accounts_providers.h"
#include "features/payment/application/payment_flow_services.h"

#include "platform/docdb/french_error_texts.h"
#include "platform/plugins/uncaught_error.h"
#include "platform/state/provider_container.h"

#include <QPointer>

namespace customers {

namespace {

// A rest of 0.00005 left by floating-point sums counts as nothing due, while 0.01 keeps the ticket
// open.
constexpr double openEpsilon = 0.0001;

QString euroAmountText(double amount)
{
    return QString::number(amount, 'f', 2) + QStringLiteral(" EUR");
}

// Stands in for the order's share text when the order is not found on this device, using the
// status alone. A debit of 42 with 12 left gives "Montant : 42.00 EUR", "Statut : Sur compte" and
// "Reste a payer : 12.00 EUR"; once settled, the last line is dropped.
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

// Figures

CustomerAccountFigures::CustomerAccountFigures(CustomerAccountDetailPageModel &page)
    : QObject(&page), m_listed(page.m_listed)
{
}

// The three amounts come from the counted totals, not from a sum over the listed movements, which
// may be just the newest page. They are formatted on request, so they follow m_listed without a
// copy to keep in step.
QString CustomerAccountFigures::debitText() const
{
    return euroAmountText(m_listed.totals.debitTotal);
}

QString CustomerAccountFigures::creditText() const
{
    return euroAmountText(m_listed.totals.creditTotal);
}

QString CustomerAccountFigures::balanceText() const
{
    return euroAmountText(m_listed.totals.balance());
}

// Rebuilds the cards from scratch; without an account the list becomes empty, so nothing of the
// previous customer stays behind.
void CustomerAccountFigures::refresh()
{
    QVariantList cards;
    if (m_listed.account) {
        const auto &account = *m_listed.account;
        const bool business = account.type == orders::CustomerAccountType::business;
        // The id names the kind of card and does not depend on its position, which shifts when an
        // optional card such as the phone is absent.
        const auto card = [&cards](const char *id, const QString &icon, const QString &text) {
            cards << QVariantMap{{QStringLiteral("id"), QLatin1String(id)},
                                 {QStringLiteral("icon"), icon},
                                 {QStringLiteral("text"), text}};
        };
        card("name", business ? QStringLiteral("\U0001F3E2") : QStringLiteral("\U0001F464"),
             account.displayName + QLatin1Char('\n') +
                 (business ? QStringLiteral("Professionnel") : QStringLiteral("Particulier")));
        if (!account.phone.trimmed().isEmpty())
            card("phone", QStringLiteral("\U0001F4DE"), account.phone.trimmed());
        if (!account.email.trimmed().isEmpty())
            card("email", QStringLiteral("\u2709"), account.email.trimmed());
        if (!account.address.trimmed().isEmpty())
            card("address", QStringLiteral("\U0001F4CD"), account.address.trimmed());
        // Tax id and VAT number share one card, which appears as soon as one of them is filled in.
        QStringList billing;
        if (!account.taxId.trimmed().isEmpty())
            billing << QStringLiteral("SIRET/Fiscal : ") + account.taxId.trimmed();
        if (!account.vatNumber.trimmed().isEmpty())
            billing << QStringLiteral("TVA : ") + account.vatNumber.trimmed();
        if (!billing.isEmpty())
            card("billing", QStringLiteral("\U0001F4C3"),
                 QStringLiteral("Informations facturation\n") + billing.join(QLatin1Char('\n')));
    }
    m_situation.setRows(cards);
    // Sent even when the cards are the same, since the page also calls refresh() after new totals,
    // which change the amount texts.
    emit changed();
}

// Ticket lists

CustomerAccountTicketLists::CustomerAccountTicketLists(CustomerAccountDetailPageModel &page)
    : QObject(&page), m_page(page)
{
}

void CustomerAccountTicketLists::follow()
{
    // The old subscriptions end before the test below, so a page without customer or container
    // receives no more orders.
    m_ordersSubscription = {};
    m_closedOrdersSubscription = {};
    auto *providers = m_page.container();
    if (!providers || m_page.m_listed.customerId.isEmpty())
        return;
    m_ordersSubscription =
        providers->listen(orders::roomTablesProvider, [this](const auto &list) { setOrders(list); }, true);
    m_closedOrdersSubscription = providers->listen(
        orders::recentClosedRoomTablesProvider,
        [this](const state::AsyncValue<QList<orders::RoomTableState>> &closed) {
            // An update without a value, as while loading or after an error, leaves the last
            // closed orders in place.
            if (const auto *list = closed.valueOrNull())
                setClosedOrders(*list);
        },
        true);
}

void CustomerAccountTicketLists::setOrders(const QList<orders::RoomTableState> &orders)
{
    m_orders = orders;
    // Both lists are rebuilt because a row's subtitle depends on the orders: one that arrives late
    // replaces "Detail non charge sur cet appareil" with its summary.
    refresh();
}

void CustomerAccountTicketLists::setClosedOrders(const QList<orders::RoomTableState> &orders)
{
    m_closedOrders = orders;
    refresh();
}

void CustomerAccountTicketLists::refresh()
{
    m_open.setRows(rows(false));
    m_settled.setRows(rows(true));
}

std::optional<orders::RoomTableState> CustomerAccountTicketLists::orderOf(const CustomerTicketStatus &status) const
{
    // The open orders are searched first, so an id present in both lists is taken from there.
    if (auto open = findOrderForTicket(m_orders, status.debit.ticketId))
        return open;
    return findOrderForTicket(m_closedOrders, status.debit.ticketId);
}

// The rows keep the order of the statuses and are identified by the debit movement, not by the
// ticket. A ticket with 12 left on an order of three lines reads "Reste 12.00 EUR - 3 ligne(s) -
// 42.00 EUR".
QVariantList CustomerAccountTicketLists::rows(bool settled) const
{
    QVariantList rows;
    for (const auto &status : m_page.m_listed.statuses) {
        // The settled flag decides which list a ticket belongs to; its text and "open" value come
        // from the remaining amount.
        if (status.settled != settled)
            continue;
        const bool open = status.remaining > openEpsilon;
        const auto order = orderOf(status);
        rows << QVariantMap{
            {QStringLiteral("id"), status.debit.id},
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

QVariantMap CustomerAccountTicketLists::ticketDetails(const QString &movementId) const
{
    const auto &statuses = m_page.m_listed.statuses;
    const auto found = std::find_if(statuses.cbegin(), statuses.cend(),
                                    [&](const CustomerTicketStatus &status) { return status.debit.id == movementId; });
    // An empty id is refused even if a debit without id is listed. The empty map returned here is
    // what shareTicket() takes as nothing to share.
    if (movementId.isEmpty() || found == statuses.cend())
        return {};
    const auto &status = *found;
    // "hasOrder" starts as false and is overwritten once the order is found, so the dialog can
    // test it in both cases.
    QVariantMap details{{QStringLiteral("title"), status.title()}, {QStringLiteral("hasOrder"), false}};
    const auto order = orderOf(status);
    if (!order) {
        details.insert(QStringLiteral("text"), QStringLiteral("Le ticket existe dans le journal du compte client, "
                                                              "mais le detail de commande n est pas encore charge "
                                                              "sur cet appareil."));
        // No "subject" is set on this path; shareTicket() then uses the title.
        details.insert(QStringLiteral("shareText"), fallbackTicketText(status));
        return details;
    }
    // The domain structs are plain C++ without meta-object information, so they are copied into
    // maps and lists that QML can read by key.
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
    // Both texts are built from the order alone, so they do not depend on how much of the ticket
    // is still due on the account.
    details.insert(QStringLiteral("shareText"), payment::OrdersShareService().buildTicketShareText(*order));
    details.insert(QStringLiteral("subject"), payment::OrdersShareService().buildShareSubject(*order));
    return details;
}

void CustomerAccountTicketLists::shareTicket(const QString &movementId)
{
    const auto details = ticketDetails(movementId);
    // A share without a system sheet ends with the text in the clipboard; the last argument is the
    // message shown then.
    if (!details.isEmpty())
        m_page.share(details.value(QStringLiteral("shareText")).toString(),
                     details.value(QStringLiteral("subject"), details.value(QStringLiteral("title"))).toString(),
                     QStringLiteral("Ticket copie dans le presse-papiers."));
}

// Movement lists

CustomerAccountMovementLists::CustomerAccountMovementLists(CustomerAccountDetailPageModel &page)
    : QObject(&page), m_page(page)
{
}

bool CustomerAccountMovementLists::hasMore() const
{
    // The limit is 0 as long as no customer is followed, and there is nothing to load then.
    return m_page.m_listed.limit > 0 && !m_page.m_listed.allListed;
}

int CustomerAccountMovementLists::movementsLimit() const
{
    return m_page.m_listed.limit;
}

void CustomerAccountMovementLists::loadMore()
{
    // Asks for a larger newest page, not for a slice of older movements: after 50 the next read
    // covers 100 and includes the 50 already shown.
    if (hasMore())
        m_page.followMovements(m_page.m_listed.limit + CustomerAccountDetailPageModel::kMovementsPage);
}

void CustomerAccountMovementLists::refresh()
{
    // The payments tab holds the credits alone, the journal holds credits and debits; both come
    // from the same movements.
    m_credits.setRows(rows(true));
    m_journal.setRows(rows(false));
    emit changed();
}

QVariantList CustomerAccountMovementLists::rows(bool creditsOnly) const
{
    QVariantList rows;
    const auto movements = m_page.m_listed.movementList();
    // Without an account read yet this is true, so payments can be marked correctable before the
    // account arrives; the page refreshes these rows on accountChanged.
    const bool active = m_page.m_listed.active();
    for (const auto &movement : movements) {
        const bool credit = movement.type == orders::CustomerAccountMovementType::credit;
        if (creditsOnly && !credit)
            continue;
        // Absent details are skipped rather than left as gaps: a corrected card payment may read
        // "Credit - Carte - Corrige : erreur de saisie", followed by its date if it has one.
        QStringList subtitle{credit ? QStringLiteral("Credit") : QStringLiteral("Debit")};
        if (!movement.ticketLabel.trimmed().isEmpty())
            subtitle << movement.ticketLabel.trimmed();
        if (!movement.paymentMethodLabel.trimmed().isEmpty())
            subtitle << movement.paymentMethodLabel.trimmed();
        // A correction without a reason still shows, as "Corrige" alone.
        if (movement.correctionCount > 0)
            subtitle << QStringLiteral("Corrige") + (movement.correctionReason.trimmed().isEmpty()
                                                         ? QString()
                                                         : QStringLiteral(" : ") + movement.correctionReason.trimmed());
        if (movement.createdAt)
            subtitle << movement.createdAt->toString(QStringLiteral("dd/MM/yyyy HH:mm"));
        // The sign is seen from what the customer owes: a ticket of 42 adds to it and reads
        // "+42.00 EUR", a payment of 20 lowers it and reads "-20.00 EUR".
        rows << QVariantMap{{QStringLiteral("id"), movement.id},
                            {QStringLiteral("title"), movement.label},
                            {QStringLiteral("subtitle"), subtitle.join(QStringLiteral(" - "))},
                            {QStringLiteral("amount"), (credit ? QStringLiteral("-") : QStringLiteral("+")) +
                                                           euroAmountText(movement.amount)},
                            {QStringLiteral("credit"), credit},
                            // Payments are corrected from their own tab, while the account is active.
                            {QStringLiteral("correctable"), creditsOnly && active}};
    }
    return rows;
}

std::optional<orders::CustomerAccountMovement> CustomerAccountMovementLists::listedCredit(
    const QString &movementId) const
{
    // movementList() returns a new list per call, so it is kept in a local: both iterators must
    // belong to the same list.
    const auto movements = m_page.m_listed.movementList();
    const auto found = std::find_if(movements.cbegin(), movements.cend(), [&](const auto &movement) {
        // The type is tested with the id, so the id of a debit finds nothing and a ticket cannot
        // be corrected as if it were a payment.
        return movement.id == movementId && movement.type == orders::CustomerAccountMovementType::credit;
    });
    if (movementId.isEmpty() || found == movements.cend())
        return std::nullopt;
    // Returned as a copy, because the page may replace its movements while a correction is still
    // being stored.
    return *found;
}

QVariantMap CustomerAccountMovementLists::creditCorrection(const QString &movementId) const
{
    const auto credit = listedCredit(movementId);
    if (!credit)
        return {};
    const double amount = credit->amount;
    // The amount is given twice: as a labelled sentence, and as bare digits such as "12.50" to
    // fill the input.
    return {{QStringLiteral("current"), QStringLiteral("Montant actuel : ") + euroAmountText(amount)},
            {QStringLiteral("amount"), QString::number(amount, 'f', 2)}};
}

// The result tells whether the input was taken, not whether the correction was stored. False means
// an unknown payment or a refused amount; storing goes on after the return and reports through a
// message.
bool CustomerAccountMovementLists::correctCredit(const QString &movementId, const QString &amountText,
                                                 const QString &reason)
{
    const auto credit = listedCredit(movementId);
    if (!credit)
        return false;
    const double amount = parseCorrectionAmount(amountText);
    // Zero passes, so a payment can be corrected down to nothing.
    if (amount < 0.0)
        return false;
    // A missing reason is answered with a message and nothing is stored, yet the method still
    // returns true.
    if (reason.trimmed().isEmpty())
        emit m_page.messageRequested(QStringLiteral("Motif de correction obligatoire."));
    else
        correct(*credit, amount, reason.trimmed());
    return true;
}

// The parameters are taken by value: the caller returns at the first wait, and references to its
// locals would dangle from then on.
QCoro::Task<void> CustomerAccountMovementLists::correct(orders::CustomerAccountMovement movement, double amount,
                                                        QString reason)
{
    // The pointer follows the page, whose signal is sent at the end. If the page closes during the
    // wait, the message is dropped.
    QPointer<CustomerAccountDetailPageModel> page(&m_page);
    QString message = QStringLiteral("Correction enregistree.");
    try {
        auto repository = m_page.container()->read(orders::customerAccountsRepositoryProvider);
        auto correcting = repository->addCreditAmountCorrection(std::move(movement), amount, std::move(reason));
        co_await correcting;
    } catch (...) {
        // A failure becomes the message itself, unlike in run(), which passes errors to the
        // application's handler.
        message = correctionFailureMessage(docdb::userErrorText(std::current_exception()));
    }
    if (page)
        emit page->messageRequested(message);
}

// Actions

CustomerAccountActions::CustomerAccountActions(CustomerAccountDetailPageModel &page)
    : QObject(&page), m_page(page)
{
}

void CustomerAccountActions::fillEditForm(QObject *form) const
{
    // The method is found by name at run time: renaming "setInitial" or changing its argument type
    // in the form would still compile, but the form would no longer be filled.
    if (form && m_page.m_listed.account)
        QMetaObject::invokeMethod(form, "setInitial", Q_ARG(orders::CustomerAccount, *m_page.m_listed.account));
}

void CustomerAccountActions::editCustomer(QObject *form)
{
    const auto &account = m_page.m_listed.account;
    if (!form || !account || !m_page.container())
        return;
    auto edited = customerAccountOfForm(*form);
    // A form that yields no account stores nothing.
    if (!edited)
        return;
    // The id comes from the account on the page, whatever the form delivered, so the update goes
    // to this customer.
    edited->id = account->id;
    const auto repository = m_page.container()->read(orders::customerAccountsRepositoryProvider);
    run(repository->updateCustomer(std::move(*edited)), QStringLiteral("Client modifie."), false);
}

void CustomerAccountActions::deactivate()
{
    // The empty message means that a successful deactivation just closes the page, whereas a
    // reactivation also announces itself.
    if (auto *providers = m_page.container())
        run(providers->read(orders::customerAccountsRepositoryProvider)->deactivateCustomer(m_page.customerId()), {},
            true);
}

void CustomerAccountActions::reactivate()
{
    if (auto *providers = m_page.container())
        run(providers->read(orders::customerAccountsRepositoryProvider)->reactivateCustomer(m_page.customerId()),
            QStringLiteral("Client reactive."), true);
}

// Shared ending of the edits and of the changes of active state: message and closing follow
// success alone. After an error the page stays open and the error goes to the application's
// handler.
QCoro::Task<void> CustomerAccountActions::run(QCoro::Task<void> task, QString message, bool close)
{
    // The page may be closed while the task runs; the pointer is then null and neither signal is
    // sent.
    QPointer<CustomerAccountActions> self(this);
    try {
        co_await task;
    } catch (...) {
        // Not shown on the page: the application's handler has it.
        plugins::reportUncaughtError(docdb::userErrorText(std::current_exception()));
        co_return;
    }
    if (!self)
        co_return;
    // The message goes out before the close request, while the page is still there to pass it on.
    if (!message.isEmpty())
        emit self->m_page.messageRequested(message);
    if (close)
        emit self->closeRequested();
}

void CustomerAccountActions::collect()
{
    const auto &account = m_page.m_listed.account;
    auto *container = m_page.container();
    if (!account || !container)
        return;
    // Refused before the sheet opens, so no payment is begun for an inactive customer.
    if (!account->active) {
        emit m_page.messageRequested(QStringLiteral("Ce client est desactive. Reactivez-le avant d encaisser."));
        return;
    }
    auto &providers = *container;
    // The payment methods are fixed when the sheet opens; if the settings have no value by then,
    // the defaults are offered.
    const auto settings = providers.read(payment::cashRegisterSettingsStreamProvider);
    // The service is looked up when a receipt is printed, not when the sheet opens. The lambdas
    // refer to the container, which therefore has to outlive their use.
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
        .share = [page = &m_page](const QString &text) {
            page->share(text, {}, QStringLiteral("Recu copie dans le presse-papiers."));
        }};
    // The balance is the counted one, so it is complete even when older tickets are not listed.
    m_page.collection()->begin(*account, m_page.m_listed.totals.balance(), std::move(services));
}

QString CustomerAccountActions::statementText() const
{
    const auto &listed = m_page.m_listed;
    // Without an account a default one is used, so the call yields a text in that case too.
    return customerStatementText(listed.account.value_or(orders::CustomerAccount{}), listed.totals.balance(),
                                 listed.statuses, QDateTime::currentDateTime());
}

QCoro::Task<QList<CustomerTicketStatus>> CustomerAccountActions::openStatuses()
{
    const auto &listed = m_page.m_listed;
    // When the listed movements already cover the open tickets, no further read is needed. Without
    // a container no read is possible, and what is listed has to do.
    if (listed.openListed || !m_page.container()) {
        // A copy: handed to co_return as it stands, the member would be moved from.
        QList<CustomerTicketStatus> statuses = listed.statuses;
        co_return statuses;
    }
    QPointer<CustomerAccountActions> self(this);
    const auto repository = m_page.container()->read(orders::customerAccountsRepositoryProvider);
    // Totals and customer id are copied before the first wait, because "listed" refers into the
    // page, which may be gone afterwards. The same totals serve all rounds of the loop.
    const orders::CustomerAccountTotals totals = listed.totals;
    const QString customerId = listed.customerId;
    // Doubles the reach until the open amount is covered: with 50 movements listed it reads the
    // newest 100 debits, then 200, then 400. Each round reads from the newest debit again, so the
    // walk gets an unbroken list.
    for (int limit = 2 * std::max(listed.limit, int(CustomerAccountDetailPageModel::kMovementsPage));; limit *= 2) {
        auto reading = repository->readNewestDebits(customerId, limit);
        const auto debits = co_await reading;
        const auto walk = customerTicketWalk(totals, debits);
        // Ends when the open amount is placed, when fewer debits than asked for came back and none
        // older exist, or when this object is gone. Without the second test, an amount that cannot
        // be placed would keep the loop running.
        if (walk.openPlaced || debits.size() < limit || !self)
            co_return walk.statuses;
    }
}

QCoro::Task<QString> CustomerAccountActions::wholeStatementText()
{
    // Account and balance are copied before the wait, so the text can be finished without the page
    // and shows the balance of the moment it was asked for.
    const orders::CustomerAccount account = m_page.m_listed.account.value_or(orders::CustomerAccount{});
    const double balance = m_page.m_listed.totals.balance();
    auto reading = openStatuses();
    const auto statuses = co_await reading;
    co_return customerStatementText(account, balance, statuses, QDateTime::currentDateTime());
}

QCoro::Task<void> CustomerAccountActions::shareWholeStatement()
{
    QPointer<CustomerAccountActions> self(this);
    try {
        auto reading = wholeStatementText();
        const QString text = co_await reading;
        // Sharing goes through the page, so it is skipped if the page was closed while older
        // debits were read.
        if (self)
            self->m_page.share(text, {}, QStringLiteral("Releve copie dans le presse-papiers."));
    } catch (...) {
        plugins::reportUncaughtError(docdb::userErrorText(std::current_exception()));
    }
}

void CustomerAccountActions::shareStatement()
{
    // The task is started and not awaited, which is why shareWholeStatement() catches its errors
    // itself: no caller is left to receive them.
    shareWholeStatement();
}

void CustomerAccountActions::printStatement()
{
    // The print function is set once the page has its scope; before that, or without an account,
    // the request does nothing.
    if (m_printStatement && m_page.m_listed.account)
        print(*m_page.m_listed.account);
}

QCoro::Task<void> CustomerAccountActions::print(orders::CustomerAccount account)
{
    QPointer<CustomerAccountActions> self(this);
    try {
        // The balance is read before the wait, together with the start of the ticket read, so that
        // both describe the same state of the account.
        const double balance = m_page.m_listed.totals.balance();
        auto reading = openStatuses();
        const auto statuses = co_await reading;
        // m_printStatement belongs to this object, so the check has to come before it is used, not
        // just before the message.
        if (!self)
            co_return;
        auto printing = m_printStatement(std::move(account), customerStatementOf(balance, statuses));
        const QString message = co_await printing;
        // Printing is a second wait during which the page may close, hence the second check.
        if (self)
            emit self->m_page.messageRequested(message);
    } catch (...) {
        plugins::reportUncaughtError(docdb::userErrorText(std::current_exception()));
    }
}

} // namespace customers
