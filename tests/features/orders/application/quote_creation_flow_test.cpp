/*
 * Runs createQuoteFromOrder from order to export sheet against a recording host, a faked order and
 * a quotes repository over a test store. The flow looks up the order, refuses it or asks the host
 * for a draft, stores the quote, marks the order as converted, then shows a message and the export
 * actions. A failure before the quote is stored must leave neither quote nor mark, while a failed
 * marking must still report the quote. The last two tests take their services from a provider
 * container, to check where writes go when the restaurant is known late or not at all.
 */
#include "features/orders/application/quote_creation_flow.h"
#include "features/orders/data/quotes_repository.h"

#include "features/orders/application/quotes_providers.h"
#include "features/orders/application/customer_accounts_providers.h"

#include "core/session/session_providers.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/test_store.h"
#include "tests/features/orders/support/quote_samples.h"

#include <gtest/gtest.h>

using namespace orders;
using testsupport::runTask;

namespace {

// Stands in for the screen: it answers from its public fields and records what the flow sends, so
// a test sets the answers before a run and reads the records after it. Messages, exports and page
// closings pile up over several runs; askedFor and customers are overwritten at each question.
class FakeQuoteCreationHost final : public QuoteCreationHost {
public:
    bool isShown() const override { return shown; }
    QCoro::Task<std::optional<orders::QuoteDraft>> askQuoteDraft(orders::RoomTableState order,
                                                                  QList<orders::CustomerAccount> offered) override
    {
        askedFor = order.id;
        customers = offered;
        co_return draft;
    }
    QCoro::Task<void> showQuoteExportActions(orders::QuoteDocument quote, restaurant::RestaurantProfile) override
    {
        exported << quote.quoteNumber;
        co_return;
    }
    void showMessage(QString message) override { messages << message; }
    void closePage() override { ++pagesClosed; }

    bool shown = true;
    // The argument ends in 4521, the group found again in the expected number
    // DEV-20250131-4521-0001. An empty optional stands for a cancelled dialog.
    std::optional<orders::QuoteDraft> draft = customerstest::draftFor(QStringLiteral("0612344521"));
    QString askedFor;
    QList<orders::CustomerAccount> customers;
    QStringList exported;
    QStringList messages;
    int pagesClosed = 0;
};

class QuoteCreationFlowTest : public ::testing::Test {
protected:
    // The order and its marking faked; the stores from the given services.
    void useFakeOrders(QuoteCreationServices &services)
    {
        // Only the faked order's own id finds it; another one, such as "absent", gives nullopt.
        // The session is read at call time, so a test may change it between runs.
        services.readSession = [this](const QString &id) -> std::optional<orders::RoomTableState> {
            if (session && session->id == id)
                return session;
            return std::nullopt;
        };
        // This lambda is a coroutine, and its captured this stays in the lambda object, not in the
        // coroutine frame, so the services must live until the task ends. The ids come by value so
        // that the frame holds its own copies.
        services.markConvertedToQuote = [this](QString quoteId, QString tableId) -> QCoro::Task<void> {
            if (markFailure)
                throw std::runtime_error(markFailure->toStdString());
            marked << quoteId + QLatin1Char('/') + tableId;
            co_return;
        };
        services.profile = [] { return restaurant::RestaurantProfile::defaults(); };
    }
    // Builds new services for each call, while the host, the store and the fixture's flags carry
    // over. A test can chain runs, but has to restore what an earlier one changed.
    void run(const QString &tableId = QStringLiteral("table_7"))
    {
        QuoteCreationServices services;
        useFakeOrders(services);
        services.quotes = [this] { return quotes; };
        services.readCustomers = [this]() -> QCoro::Task<QList<orders::CustomerAccount>> {
            if (customersFail)
                throw std::runtime_error("hors ligne");
            co_return QList<orders::CustomerAccount>{orders::CustomerAccount{.id = QStringLiteral("k1")}};
        };
        runTask(createQuoteFromOrder(services, host, tableId));
    }
    int storedQuotes()
    {
        // Queries the store under the path of the fixture's own repository, so it counts the
        // quotes of resto-1 even when the services come from a container.
        return runTask(test.store->getQuery(docdb::Query{quotes->quotesPath()}, docdb::Source::Default)).docs.size();
    }

    testsupport::TestStore test;
    // The fixed date gives the 20250131 part of the expected quote numbers.
    std::shared_ptr<core::FakeClock> clock =
        std::make_shared<core::FakeClock>(QDateTime(QDate(2025, 1, 31), QTime(10, 30), Qt::LocalTime));
    // Built from test and clock, so it must stay below both. The clock is passed twice because it
    // serves as time source and as timer factory.
    std::shared_ptr<QuotesRepository> quotes =
        std::make_shared<QuotesRepository>(test.store, QStringLiteral("resto-1"), clock, clock);
    std::shared_ptr<FakeQuoteCreationHost> host = std::make_shared<FakeQuoteCreationHost>();
    std::optional<orders::RoomTableState> session = customerstest::quotableOrder();
    std::optional<QString> markFailure;
    bool customersFail = false;
    QStringList marked;
};

} // namespace

TEST_F(QuoteCreationFlowTest, AQuoteIsStoredTheOrderMarkedAndTheExportSheetOpened)
{
    run();
    EXPECT_EQ(host->askedFor, "table_7");
    ASSERT_EQ(host->customers.size(), 1);
    EXPECT_EQ(storedQuotes(), 1);
    ASSERT_EQ(marked.size(), 1);
    // The quote's id is not known in advance, so only the table half of "quoteId/tableId" is
    // compared.
    EXPECT_TRUE(marked[0].endsWith("/table_7"));
    EXPECT_EQ(host->messages, QStringList({"Devis DEV-20250131-4521-0001 cree."}));
    EXPECT_EQ(host->exported, QStringList({"DEV-20250131-4521-0001"}));
    EXPECT_EQ(host->pagesClosed, 1);
}

TEST_F(QuoteCreationFlowTest, AFailedMarkingStillSaysTheQuoteExistsAndOpensItsExport)
{
    // Marking comes after the quote is stored, so its error can't undo the quote: the text of the
    // exception is added to the message and the export still opens.
    markFailure = QStringLiteral("permission refusee");
    run();
    EXPECT_EQ(storedQuotes(), 1);
    EXPECT_EQ(host->messages,
              QStringList({"Devis DEV-20250131-4521-0001 cree, mais la commande n'a pas ete marquee comme "
                           "transformee : permission refusee"}));
    EXPECT_EQ(host->exported, QStringList({"DEV-20250131-4521-0001"}));
}

TEST_F(QuoteCreationFlowTest, RefusalsAndFailuresWriteNothing)
{
    run(QStringLiteral("absent"));
    // takeFirst also empties the list, so the next check sees only the message of its own run.
    EXPECT_EQ(host->messages.takeFirst(), "Commande introuvable.");

    session->lines[0].sendStatus = orders::RoomLineSendStatus::sentKitchen;
    run();
    EXPECT_EQ(host->messages.takeFirst(), "Impossible: des articles ont deja ete envoyes.");

    session = customerstest::quotableOrder();
    host->draft.reset(); // "Annuler"
    run();
    EXPECT_TRUE(host->messages.isEmpty());

    host->draft = customerstest::draftFor(QString());
    // Two faults in one run. The failed customer read only empties the list offered; the counter,
    // holding text where a number is expected, is what stops the creation, and its type error ends
    // up in the message.
    customersFail = true;
    runTask(test.store->set(quotes->counterPath(), docdb::Map{{QStringLiteral("next"), QStringLiteral("douze")}}));
    run();
    // The cancelled run above was offered one customer, so an empty list here shows that the
    // dialog was asked again, this time with none.
    EXPECT_TRUE(host->customers.isEmpty());
    ASSERT_EQ(host->messages.size(), 1);
    EXPECT_EQ(host->messages[0], "Creation du devis impossible: Type de valeur inattendu pour la cle \"next\".");
    EXPECT_EQ(storedQuotes(), 0);
    EXPECT_TRUE(marked.isEmpty());
    EXPECT_TRUE(host->exported.isEmpty());
}

TEST_F(QuoteCreationFlowTest, AScreenGoneWhileTheDialogWasOpenGetsNothing)
{
    // The rest is as in the successful run, draft included, so the answer of isShown alone keeps
    // the quote from being stored.
    host->shown = false;
    run();
    EXPECT_EQ(storedQuotes(), 0);
    EXPECT_TRUE(host->messages.isEmpty());
}

// The creation services are made when the program starts, before the session knows its
// restaurant: the quote, its counter and the customers offered must still be those of the
// restaurant active when the quote is created.
TEST_F(QuoteCreationFlowTest, AQuoteCreatedRightAfterARestartLandsInTheActiveRestaurant)
{
    // Declared before the container because the provider override reads it by reference.
    std::optional<QString> active;
    state::ProviderContainer container;
    container.overrideWithValue(core::documentStoreProvider, std::shared_ptr<docdb::DocumentStore>(test.store));
    container.overrideWithValue(core::clockProvider, std::shared_ptr<const core::Clock>(clock));
    container.overrideWithValue(core::timerFactoryProvider, std::shared_ptr<core::TimerFactory>(clock));
    container.overrideWith(core::activeRestaurantIdProvider, [&](state::Ref &) { return active; });
    EXPECT_ANY_THROW(runTask(container.read(orders::customerAccountsRepositoryProvider)
                                 ->createCustomer(orders::CustomerAccount{.displayName = QStringLiteral("M. Roy")})))
        << "no restaurant yet: the customer cannot be stored anywhere";

    // Made while active is still empty: services that held on to the restaurant seen here would
    // fail the checks below.
    QuoteCreationServices services = QuoteCreationServices::fromContainer(container);
    // Replaces only the order lookup, the marking and the profile; quotes and customers still come
    // from the container.
    useFakeOrders(services);
    active = QStringLiteral("resto-1");
    // The container can't notice a change to a plain variable, so the provider has to be
    // invalidated to be computed again.
    container.invalidate(core::activeRestaurantIdProvider);
    runTask(container.read(orders::customerAccountsRepositoryProvider)
                ->createCustomer(orders::CustomerAccount{.displayName = QStringLiteral("Mme Perrin")}));
    runTask(createQuoteFromOrder(services, host, QStringLiteral("table_7")));

    ASSERT_EQ(host->customers.size(), 1) << "the draft offers the restaurant's customers";
    EXPECT_EQ(host->customers[0].displayName, "Mme Perrin");
    EXPECT_EQ(host->exported, QStringList({"DEV-20250131-4521-0001"}));
    EXPECT_EQ(storedQuotes(), 1);
    EXPECT_TRUE(runTask(test.store->getDocument(quotes->counterPath(), docdb::Source::Default)).exists);
    const auto elsewhere = runTask(test.store->getQuery(docdb::Query{QStringLiteral("restaurants/ORVANEL/quotes")},
                                                        docdb::Source::Default));
    EXPECT_TRUE(elsewhere.docs.isEmpty());
}

// With no restaurant known, a quote write is refused before anything is stored.
TEST_F(QuoteCreationFlowTest, WithNoRestaurantKnownNothingIsWritten)
{
    state::ProviderContainer container;
    container.overrideWithValue(core::documentStoreProvider, std::shared_ptr<docdb::DocumentStore>(test.store));
    container.overrideWithValue(core::clockProvider, std::shared_ptr<const core::Clock>(clock));
    container.overrideWith(core::activeRestaurantIdProvider, [](state::Ref &) { return std::optional<QString>(); });
    QuoteCreationServices services = QuoteCreationServices::fromContainer(container);
    useFakeOrders(services);
    runTask(createQuoteFromOrder(services, host, QStringLiteral("table_7")));

    // The order is found and a draft is given, so the refusal comes from the write; it is reported
    // as a failed creation, and the marking is not reached.
    ASSERT_EQ(host->messages.size(), 1);
    EXPECT_TRUE(host->messages[0].startsWith("Creation du devis impossible")) << host->messages[0].toStdString();
    EXPECT_TRUE(marked.isEmpty());
    const auto everything = runTask(test.store->getQuery(docdb::Query{QStringLiteral("restaurants/ORVANEL/quotes")},
                                                         docdb::Source::Default));
    EXPECT_TRUE(everything.docs.isEmpty());
}
