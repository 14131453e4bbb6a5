/*
 * Shows the restaurant's quotes as a growing list and runs the menu of each. QuotesPageList
 * listens to a stream limited to a number of quotes, turns what it gives into rows and raises
 * changed, from which the page derives its load state. Once a scope is attached, the page fills
 * Services with functions that read the providers when called, and the actions go through these.
 * Actions are coroutines passed to run(); they may outlast the page, so they use it after a wait
 * only through a QPointer. Manager rights shape the menu and are tested again when an entry is
 * run.
 */
#include "quotes_page_model.h"

#include "core/device/device_providers.h"
#include "features/auth/application/auth_providers.h"
#include "features/orders/application/quotes_providers.h"
#include "features/orders/domain/quote_list_texts.h"
#include "features/orders/application/room_order_providers.h"
#include "features/orders/application/session_lifecycle_actions.h"
#include "features/restaurant/application/restaurant_profile_providers.h"

#include "core/widgets/kit/page_kit.h"
#include "platform/docdb/french_error_texts.h"
#include "platform/plugins/uncaught_error.h"
#include "platform/state/provider_container.h"

#include <QPointer>

namespace customers {

namespace {

QVariantMap entry(QuotesPageModel::MenuAction action, const QString &label)
{
    // The row's id is the action's number as text, so Share, the first of the enum, gives "0". It
    // cannot clash with the ids of the dividers, which start with a word.
    return {{QStringLiteral("id"), QString::number(int(action))},
            {QStringLiteral("action"), int(action)},
            {QStringLiteral("label"), label}};
}

QVariantMap divider(int n)
{
    return {{QStringLiteral("id"), QStringLiteral("divider-%1").arg(n)}, {QStringLiteral("divider"), true}};
}

QVariantList quoteRows(const QList<orders::QuoteDocument> *quotes)
{
    // A null list, as when nothing has loaded yet, gives no rows.
    QVariantList rows;
    if (quotes) {
        for (const auto &quote : *quotes)
            rows << QVariantMap{{QStringLiteral("id"), quote.id},
                                {QStringLiteral("title"), quote.title()},
                                {QStringLiteral("statusLabel"), orders::quoteStatusLabel(quote.status)},
                                {QStringLiteral("statusIcon"), orders::quoteStatusIcon(quote.status)},
                                {QStringLiteral("repriseText"), orders::quoteReprisesText(quote)},
                                {QStringLiteral("duplicated"), !quote.sourceQuoteId.trimmed().isEmpty()},
                                {QStringLiteral("summary"), orders::quoteTileSummary(quote)}};
    }
    return rows;
}

// A manager also marks the statuses and deletes.
QVariantList menuRows(bool manager)
{
    using Action = QuotesPageModel::MenuAction;
    QVariantList entries{entry(Action::Share, QStringLiteral("Exporter PDF")),
                         entry(Action::Duplicate, QStringLiteral("Dupliquer")),
                         entry(Action::ReopenTakeaway, QStringLiteral("Rouvrir emporter")),
                         entry(Action::ReopenRoom, QStringLiteral("Rouvrir en salle")),
                         entry(Action::Details, QStringLiteral("Historique"))};
    // Without the rights the menu has 5 rows; a manager gets 11, with 4 more actions and 2
    // dividers. The dividers are numbered because each row needs an id of its own.
    if (manager) {
        entries << divider(1) << entry(Action::MarkAccepted, QStringLiteral("Marquer accepte"))
                << entry(Action::MarkRefused, QStringLiteral("Marquer refuse"))
                << entry(Action::MarkExpired, QStringLiteral("Marquer expire")) << divider(2)
                << entry(Action::Delete, QStringLiteral("Supprimer"));
    }
    return entries;
}

} // namespace

QuotesPageModel::QuotesPageModel(QObject *parent)
    : ScopedViewModel(parent)
    , m_list(new QuotesPageList(*this))
    , m_menu(new kit::MapRowsModel({"action", "label", "divider"}, this))
{
    // The list was built while the page was still under construction. That works because its
    // constructor just stores the page reference and calls nothing on it.
    connect(m_list, &QuotesPageList::changed, this, &QuotesPageModel::quotesChanged);
    // The menu follows the rights.
    connect(this, &QuotesPageModel::rightsChanged, this,
            [this] { m_menu->setRows(menuRows(m_services && m_services->isManager && m_services->isManager())); });
    // No services are known yet, so the menu starts with the entries open to everyone.
    // useServices() emits rightsChanged, which rebuilds it.
    m_menu->setRows(menuRows(false));
    connect(this, &QuotesPageModel::messageRequested, this, [this](const QString &message) {
        if (auto *messenger = kit::messengerOf(scope()))
            messenger->show(message);
    });
}

QuotesPageModel::~QuotesPageModel()
{
    // A closed page leaves no live read of its quotes behind.
    m_list->release();
}

void QuotesPageModel::useServices(Services services)
{
    // Replaces all services at once, then has the menu rebuilt, as the new isManager may answer
    // differently.
    m_services = std::move(services);
    emit rightsChanged();
}

void QuotesPageModel::scopeAttached()
{
    // The functions below keep a reference to the container, so it must outlive the services. The
    // launcher is the exception to reading on demand: it is fetched once, here. pdfFolder stays
    // empty, which makes the export sheet use its default folder.
    auto &providers = *container();
    Services services;
    services.quotes = [&providers] { return providers.read(orders::quotesRepositoryProvider); };
    services.reopen = [&providers](orders::QuoteDocument quote,
                                   orders::OrderSessionKind kind) -> QCoro::Task<orders::RoomSessionCreationResult> {
        // The actions object must live until the reopening is over.
        orders::SessionLifecycleActions actions(providers.read(orders::roomOrderControllerProvider));
        auto reopening = actions.duplicateQuoteAsNewSession(std::move(quote), kind);
        co_return co_await reopening;
    };
    services.isManager = [&providers] { return providers.read(auth::canManageCatalogProvider); };
    services.profile = [&providers] {
        const auto profile = providers.read(restaurant::restaurantProfileStreamProvider);
        // While the profile has no value, the PDF is made with the default one instead of waiting.
        return profile.valueOrNull() ? *profile.valueOrNull() : restaurant::RestaurantProfile::defaults();
    };
    services.launcher = providers.read(core::urlLauncherProvider);
    useServices(std::move(services));
    m_list->follow(QuotesPageList::kPage);
    // Rights can change while the page is open. The new value is ignored here because the slot on
    // rightsChanged asks isManager() itself.
    m_rightsSubscription = providers.listen(
        auth::canManageCatalogProvider, [this](const auto &) { emit rightsChanged(); });
}

QuotesPageList::QuotesPageList(QuotesPageModel &page)
    : QObject(&page)
    , m_page(page)
    , m_rows(new kit::MapRowsModel({"title", "statusLabel", "statusIcon", "repriseText", "duplicated", "summary"}, this))
{
}

void QuotesPageList::release()
{
    // The subscription goes first, so that no update comes in while the provider is released. A
    // page that was never attached has no container and nothing to release.
    m_subscription = {};
    if (auto *providers = m_page.container())
        providers->release(orders::newestQuotesStreamProvider(m_limit));
}

void QuotesPageList::follow(int limit)
{
    auto &providers = *m_page.container();
    // The limit grows and each read starts again from the newest quote: going from 50 to 100
    // replaces the first stream rather than adding a second one. On the first call both limits are
    // 50, so nothing is released.
    const int previous = std::exchange(m_limit, limit);
    const auto &page = orders::newestQuotesStreamProvider(limit);
    m_subscription = providers.listen(page, [this](const auto &quotes) { setQuotes(quotes); });
    // The smaller page's live read goes with the page that replaced it.
    if (previous != limit)
        providers.release(orders::newestQuotesStreamProvider(previous));
    // Takes what the provider holds now, so the list does not depend on a later change to be
    // filled.
    setQuotes(providers.read(page));
}

bool QuotesPageList::hasMore() const
{
    const auto *quotes = m_quotes.valueOrNull();
    // A full page hints at more. With a limit of 50, 49 quotes mean the end, while exactly 50
    // allow one more read, at 100, which then settles it. During that read 50 quotes stand against
    // a limit of 100, so further calls to loadMore() are ignored.
    return quotes && quotes->size() >= m_limit;
}

void QuotesPageList::loadMore()
{
    if (hasMore() && m_page.container())
        follow(m_limit + kPage);
}

void QuotesPageList::setQuotes(const state::AsyncValue<QList<orders::QuoteDocument>> &quotes)
{
    // The next page is on its way: the list keeps what it shows meanwhile.
    if (quotes.isLoading() && m_quotes.hasValue())
        return;
    m_quotes = quotes;
    // The tiles follow the quotes by id.
    m_rows->setRows(quoteRows(m_quotes.valueOrNull()));
    emit changed();
}

QuotesPageModel::LoadState QuotesPageModel::state() const
{
    const auto &quotes = m_list->quotes();
    // The error is tested before the value, so a failed read shows as Error. The test of
    // hasValue() in turn protects the dereference below.
    if (quotes.hasError())
        return LoadState::Error;
    if (!quotes.hasValue())
        return LoadState::Loading;
    return quotes.valueOrNull()->isEmpty() ? LoadState::Empty : LoadState::List;
}

QString QuotesPageModel::errorText() const
{
    const auto &quotes = m_list->quotes();
    return quotes.hasError() ? QStringLiteral("Chargement des devis impossible: ") + quotes.errorText() : QString();
}



std::optional<orders::QuoteDocument> QuotesPageList::quote(const QString &id) const
{
    // Searches the quotes held now and returns a copy, which an action can keep while the list
    // changes under it.
    if (const auto *quotes = m_quotes.valueOrNull())
        for (const auto &quote : *quotes)
            if (quote.id == id)
                return quote;
    return std::nullopt;
}

void QuotesPageModel::runMenu(const QString &quoteId, MenuAction action)
{
    // The id comes from the screen and its quote may have left the list since; the call then does
    // nothing.
    const auto found = m_list->quote(quoteId);
    if (!found || !m_services)
        return;
    // The rights are read again at this moment, since the menu on screen may date from before they
    // changed.
    const bool manager = m_services->isManager && m_services->isManager();
    const auto status = [&](orders::QuoteStatus next) {
        if (manager)
            run(m_services->quotes()->updateStatus(quoteId, next));
    };
    switch (action) {
    case MenuAction::Share: {
        // The sheet is a child of the page and dies with it at the latest. Its messages are
        // connected before the screen receives it, so none is lost, and they still get through
        // after the sheet has closed.
        auto *sheet = new QuoteExportSheetModel(*found, m_services->profile(), m_services->launcher,
                                                m_services->pdfFolder, this);
        connect(sheet, &QuoteExportSheetModel::messageRequested, this, &QuotesPageModel::messageRequested);
        emit exportSheetRequested(sheet);
        break;
    }
    case MenuAction::Duplicate: run(duplicate(*found)); break;
    case MenuAction::ReopenTakeaway: run(reopen(*found, orders::OrderSessionKind::takeaway)); break;
    case MenuAction::ReopenRoom: run(reopen(*found, orders::OrderSessionKind::room)); break;
    case MenuAction::Details: emit detailsRequested(quoteId); break;
    case MenuAction::MarkAccepted: status(orders::QuoteStatus::accepted); break;
    case MenuAction::MarkRefused: status(orders::QuoteStatus::refused); break;
    case MenuAction::MarkExpired: status(orders::QuoteStatus::expired); break;
    case MenuAction::Delete:
        if (manager)
            emit deleteConfirmationRequested(quoteId,
                                             found->quoteNumber + QStringLiteral(" sera supprime de la liste des devis."));
        break;
    }
}

void QuotesPageModel::confirmDelete(const QString &quoteId)
{
    // Time passes between the question and the answer, so the rights are tested once more.
    if (m_services && m_services->isManager && m_services->isManager())
        run(remove(quoteId));
}

QVariantMap QuotesPageModel::details(const QString &quoteId) const
{
    const auto found = m_list->quote(quoteId);
    if (!found)
        return {};
    QVariantList history;
    for (const auto &entry : found->orderHistory) {
        // value() gives an empty string when the row is shorter than two texts, where an index
        // would be out of range.
        const QStringList row = orders::quoteHistoryRow(entry);
        history << QVariantMap{{QStringLiteral("title"), row.value(0)}, {QStringLiteral("subtitle"), row.value(1)}};
    }
    return {{QStringLiteral("title"), found->quoteNumber},
            {QStringLiteral("lines"), orders::quoteDetailLines(*found)},
            {QStringLiteral("history"), history}};
}

QCoro::Task<void> QuotesPageModel::duplicate(orders::QuoteDocument quote)
{
    // Closing the page does not stop the copy; it only drops the message. m_services belongs to
    // the page, so it is used before the wait and not after.
    QPointer<QuotesPageModel> self(this);
    auto duplicating = m_services->quotes()->duplicateQuote(std::move(quote));
    const orders::QuoteDocument copy = co_await duplicating;
    if (self)
        emit self->messageRequested(QStringLiteral("Devis duplique : ") + copy.quoteNumber);
}

QCoro::Task<void> QuotesPageModel::reopen(orders::QuoteDocument quote, orders::OrderSessionKind kind)
{
    QPointer<QuotesPageModel> self(this);
    // The store is held by this coroutine because it is needed again after the first wait, when
    // the page and its services may be gone. The quote is then still marked.
    const auto quotes = m_services->quotes();
    auto reopening = m_services->reopen(quote, kind);
    const orders::RoomSessionCreationResult created = co_await reopening;
    // Marking needs the state of the session just created, hence the order. If the reopening
    // throws, the quote is left unmarked.
    auto marking = quotes->markTransformedToOrder(created.state, std::move(quote));
    co_await marking;
    if (self)
        emit self->messageRequested(created.message);
}

QCoro::Task<void> QuotesPageModel::remove(QString quoteId)
{
    QPointer<QuotesPageModel> self(this);
    auto deleting = m_services->quotes()->deleteQuote(std::move(quoteId));
    co_await deleting;
    if (self)
        emit self->messageRequested(QStringLiteral("Devis supprime."));
}

void QuotesPageModel::run(QCoro::Task<void> task)
{
    // The task is moved into the parameter of a second coroutine, whose frame keeps it until it
    // ends. The lambda captures nothing, neither itself nor the page, so both may vanish
    // meanwhile. Without the catch, a failure would be lost with the dropped task.
    [](QCoro::Task<void> running) -> QCoro::Task<void> {
        try {
            co_await std::move(running);
        } catch (...) {
            plugins::reportUncaughtError(docdb::userErrorText(std::current_exception()));
        }
    }(std::move(task));
}

} // namespace customers
