/*
 * Turns an order session into a stored quote through a fixed chain: read the session, check that
 * it may become a quote, ask for the draft, store the quote, mark the session, show the export
 * sheet. Stores are reached through the QuoteCreationServices callbacks, dialogs and messages
 * through QuoteCreationHost, and the flow keeps no state between runs. Storing the quote is the
 * turning point: a failure before it ends the run, while a std::exception from the marking after
 * it only changes the message.
 */
#include "quote_creation_flow.h"

#include "features/orders/application/quotes_providers.h"
#include "features/orders/data/quote_state_error.h"
#include "features/orders/application/room_order_providers.h"
#include "features/orders/application/session_lifecycle_actions.h"
#include "features/orders/domain/quote_rules.h"
#include "features/orders/application/customer_accounts_providers.h"
#include "features/restaurant/application/restaurant_profile_providers.h"

namespace orders {

namespace {

// A failed reading gives an empty list, so the draft dialog still opens. The services are held by
// reference and must live until the task ends, which the caller ensures by awaiting it.
QCoro::Task<QList<orders::CustomerAccount>> customersOrNone(const QuoteCreationServices &services)
{
    try {
        auto reading = services.readCustomers();
        co_return co_await reading;
    } catch (...) {
    }
    co_return QList<orders::CustomerAccount>{};
}

// Rethrows the stored exception so that the catch clauses can sort it by type; the pointer must
// not be null.
QString creationFailure(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const QuoteStateError &stateError) {
        if (stateError.message() == quoteNotAllowed)
            return QStringLiteral("Impossible: la commande a deja demarre en production.");
        return QStringLiteral("Creation du devis impossible.");
    } catch (const std::exception &other) {
        return QStringLiteral("Creation du devis impossible: ") + QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("Creation du devis impossible: erreur inconnue");
    }
}

} // namespace

QuoteCreationServices QuoteCreationServices::fromContainer(state::ProviderContainer &container)
{
    // The callbacks keep a reference to the container, so it must outlive the services and the
    // tasks started from them.
    QuoteCreationServices services;
    services.readSession = [&container](const QString &tableId) {
        return container.read(orders::roomTableProvider(tableId));
    };
    services.quotes = [&container] { return container.read(quotesRepositoryProvider); };
    // This lambda is itself a coroutine and reaches the container through its closure, so the
    // std::function holding it must live until the task is done.
    services.markConvertedToQuote = [&container](QString quoteId, QString tableId) -> QCoro::Task<void> {
        const auto controller = container.read(orders::roomOrderControllerProvider);
        orders::SessionLifecycleActions actions(controller);
        auto marking = actions.markConvertedToQuote(std::move(quoteId), std::move(tableId));
        co_await marking;
    };
    services.readCustomers = [&container]() -> QCoro::Task<QList<orders::CustomerAccount>> {
        const auto customers = container.read(orders::customerAccountsRepositoryProvider);
        auto reading = customers->readCustomers();
        co_return co_await reading;
    };
    services.profile = [&container] {
        const auto profile = container.read(restaurant::restaurantProfileStreamProvider);
        return profile.valueOrNull() ? *profile.valueOrNull() : restaurant::RestaurantProfile::defaults();
    };
    return services;
}

QCoro::Task<void> createQuoteFromOrder(QuoteCreationServices services, std::shared_ptr<QuoteCreationHost> host,
                                       QString tableId)
{
    // This one snapshot serves the check, the dialog and the storing; changes made to the order
    // while the dialog is open do not reach it.
    const std::optional<orders::RoomTableState> session = services.readSession(tableId);
    if (!session) {
        host->showMessage(QStringLiteral("Commande introuvable."));
        co_return;
    }
    if (!orders::orderCanBecomeQuote(*session)) {
        host->showMessage(QStringLiteral("Impossible: des articles ont deja ete envoyes."));
        co_return;
    }
    const QList<orders::CustomerAccount> customers = co_await customersOrNone(services);
    if (!host->isShown())
        co_return;
    auto asking = host->askQuoteDraft(*session, customers);
    const std::optional<orders::QuoteDraft> draft = co_await asking;
    if (!draft || !host->isShown())
        co_return;

    std::optional<orders::QuoteDocument> quote;
    // Past the failure check below, quote holds a value and can be dereferenced.
    std::exception_ptr failure;
    try {
        const auto quotes = services.quotes();
        auto creating = quotes->createFromOrder(*draft, *session);
        quote = co_await creating;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (host->isShown())
            host->showMessage(creationFailure(failure));
        co_return;
    }

    // The quote is stored: a failed marking must neither read as a failure nor invite a
    // second quote, so the export sheet opens all the same.
    QString marked = QStringLiteral("Devis ") + quote->quoteNumber + QStringLiteral(" cree.");
    try {
        auto marking = services.markConvertedToQuote(quote->id, session->id);
        co_await marking;
    } catch (const std::exception &error) {
        marked = QStringLiteral("Devis ") + quote->quoteNumber
            + QStringLiteral(" cree, mais la commande n'a pas ete marquee comme transformee : ")
            + QString::fromUtf8(error.what());
    }
    // Leaving here skips only the message and the sheet: the quote stays stored.
    if (!host->isShown())
        co_return;
    host->showMessage(marked);
    auto exporting = host->showQuoteExportActions(*quote, services.profile());
    co_await exporting;
    if (host->isShown())
        host->closePage();
}

} // namespace orders
