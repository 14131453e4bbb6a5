/*
 * Drives the quotes page model over a QuotesRepository on a test store and checks its states, row
 * texts, menu, messages and page-by-page reading. In the fixture's tests the page gets its
 * services as lambdas, while the repository's stream is recorded apart; follow() waits for a list
 * on that stream and hands it to the page, so a write has to be followed before its rows are
 * checked. The last test gives the page a provider scope instead, and the page loads its quotes by
 * itself. Results of menu actions come back as signals, caught by spies that must exist before the
 * action runs.
 */
#include "features/customers/presentation/quotes_page_model.h"

#include "features/auth/application/auth_providers.h"
#include "features/orders/application/quotes_providers.h"
#include "features/orders/data/quotes_repository.h"

#include "core/device/device_providers.h"
#include "support/fake_clock.h"
#include "core/widgets/view_model/provider_scope.h"
#include "platform/state/provider_container.h"
#include "support/recorder.h"
#include "support/run_task.h"
#include "support/test_store.h"
#include "tests/features/orders/support/quote_samples.h"
#include "tests/support/counting_reads_store.h"
#include "tests/support/wait_limit.h"

#include <QTest>

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace customers;
using namespace orders;
using testsupport::runTask;

namespace {

class QuotesPageModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QuotesPageModel::Services services;
        services.quotes = [this] { return quotes; };
        // Stands in for opening an order: the quote passed in is ignored, and the counter gives
        // new_1, then new_2, so two reopenings never share a session id. The message depends on
        // the kind alone, which lets a test tell which menu action arrived.
        services.reopen = [this](orders::QuoteDocument, orders::OrderSessionKind kind)
            -> QCoro::Task<orders::RoomSessionCreationResult> {
            auto session = customerstest::quotableOrder(QStringLiteral("new_%1").arg(++reopened));
            co_return orders::RoomSessionCreationResult{
                session, kind == orders::OrderSessionKind::takeaway ? QStringLiteral("Devis repris en commande a emporter.")
                                                                    : QStringLiteral("Devis repris en table.")};
        };
        // Captured through `this` and read at each call, so a test can change `manager` later
        // without calling useServices again.
        services.isManager = [this] { return manager; };
        services.profile = [] { return restaurant::RestaurantProfile::defaults(); };
        page.useServices(services);
    }
    using Quotes = QList<orders::QuoteDocument>;
    // The page as the stream gives it, once the stream's latest list satisfies `until`.
    void follow(const std::function<bool(const Quotes &)> &until = [](const Quotes &) { return true; })
    {
        // A failed ASSERT leaves follow() only, not the calling test, which then goes on with the
        // list the page already had.
        ASSERT_TRUE(stream.waitFor(until));
        page.list()->setQuotes(state::AsyncValue<Quotes>::data(stream.values.last()));
    }
    static std::function<bool(const Quotes &)> firstStatus(orders::QuoteStatus status)
    {
        // The emptiness check must come first, since first() may not be called on an empty list.
        // The status is captured by value because the predicate outlives this call.
        return [status](const Quotes &list) { return !list.isEmpty() && list.first().status == status; };
    }
    orders::QuoteDocument stored()
    {
        // One line of 2 x 12.50 makes the 25.00 EUR that the row summary shows, and the phone's
        // last four digits, 4521, end up in the quote number.
        return runTask(quotes->createFromOrder(customerstest::draftFor(QStringLiteral("0612344521")),
                                               customerstest::quotableOrder()));
    }
    static QStringList labels(const kit::MapRowsModel *entries)
    {
        // Dividers become "-", so one list comparison covers the labels, their order and their
        // grouping.
        QStringList out;
        for (const auto &entry : entries->rows())
            out << (entry.value("divider").toBool() ? QStringLiteral("-") : entry.value("label").toString());
        return out;
    }

    // Declaration order matters from here on: the repository is built from the store and the
    // clock, and the stream from the repository. Destruction runs in reverse, so the page goes
    // while everything its services capture still exists.
    testsupport::TestStore test;
    // The fixed date gives the 20250131 part of the quote numbers, which would otherwise change
    // with the day of the run.
    std::shared_ptr<core::FakeClock> clock =
        std::make_shared<core::FakeClock>(QDateTime(QDate(2025, 1, 31), QTime(10, 30), Qt::LocalTime));
    std::shared_ptr<QuotesRepository> quotes =
        std::make_shared<QuotesRepository>(test.store, QStringLiteral("resto-1"), clock, clock);
    // Subscribed when the fixture is built, before a test writes its first quote.
    testsupport::Recorder<QList<orders::QuoteDocument>> stream{quotes->watchQuotes()};
    QuotesPageModel page;
    bool manager = false;
    int reopened = 0;
};

} // namespace

TEST_F(QuotesPageModelTest, LoadingErrorEmptyAndTheList)
{
    EXPECT_EQ(page.state(), QuotesPageModel::LoadState::Loading);
    page.list()->setQuotes(state::AsyncValue<QList<orders::QuoteDocument>>::error(
        std::make_exception_ptr(std::runtime_error("hors ligne"))));
    EXPECT_EQ(page.state(), QuotesPageModel::LoadState::Error);
    // Only the prefix is compared; the text made from the exception is left open.
    EXPECT_TRUE(page.errorText().startsWith("Chargement des devis impossible: "));
    follow();
    EXPECT_EQ(page.state(), QuotesPageModel::LoadState::Empty);
    stored();
    follow([](const Quotes &list) { return list.size() == 1; });
    ASSERT_EQ(page.list()->rows()->rowCount(), 1);
    const auto row = page.list()->rows()->rows().first();
    // Built from the clock's date, the last four digits of 0612344521 and a counter that starts at
    // 0001.
    EXPECT_EQ(row.value("title").toString(), "DEV-20250131-4521-0001");
    EXPECT_EQ(row.value("statusLabel").toString(), "Emis");
    EXPECT_EQ(row.value("summary").toString(), "Mme Dupont - 25.00 EUR");
}

TEST_F(QuotesPageModelTest, StaffSeeFiveEntriesAndManagersTheStatusesAndDelete)
{
    EXPECT_EQ(labels(page.menuEntries()),
              QStringList({"Exporter PDF", "Dupliquer", "Rouvrir emporter", "Rouvrir en salle", "Historique"}));
    const auto quote = stored();
    follow([](const Quotes &list) { return list.size() == 1; });
    QSignalSpy confirm(&page, &QuotesPageModel::deleteConfirmationRequested);
    // Neither action is in the staff menu, yet both are sent: runMenu has to check the rights
    // itself and not rely on the entries being hidden.
    page.runMenu(quote.id, QuotesPageModel::MenuAction::Delete);
    page.runMenu(quote.id, QuotesPageModel::MenuAction::MarkAccepted);
    // Gives work queued by the two calls a chance to run, so the zero count and the unchanged
    // status are not just read too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(confirm.count(), 0);
    follow();
    EXPECT_EQ(page.list()->rows()->rows().first().value("statusLabel").toString(), "Emis");

    // Changes what the isManager service answers, but a plain bool notifies nobody; without the
    // signal that follows, the page would not know its entries had changed.
    manager = true;
    // As the rights provider's listener tells the page in the application.
    emit page.rightsChanged();
    EXPECT_EQ(labels(page.menuEntries()),
              QStringList({"Exporter PDF", "Dupliquer", "Rouvrir emporter", "Rouvrir en salle", "Historique", "-",
                           "Marquer accepte", "Marquer refuse", "Marquer expire", "-", "Supprimer"}));
    page.runMenu(quote.id, QuotesPageModel::MenuAction::MarkAccepted);
    follow(firstStatus(orders::QuoteStatus::accepted));
    EXPECT_EQ(page.list()->rows()->rows().first().value("statusLabel").toString(), "Accepte");

    QSignalSpy messages(&page, &QuotesPageModel::messageRequested);
    // Delete only asks: the signal carries the question as its second argument, and the quote goes
    // once confirmDelete is called.
    page.runMenu(quote.id, QuotesPageModel::MenuAction::Delete);
    ASSERT_EQ(confirm.count(), 1);
    EXPECT_EQ(confirm.first().at(1).toString(), "DEV-20250131-4521-0001 sera supprime de la liste des devis.");
    page.confirmDelete(quote.id);
    // The count is tested first because QSignalSpy::wait sees only signals emitted after it
    // starts; a message already sent would make it time out.
    ASSERT_TRUE(messages.count() == 1 || messages.wait(testsupport::kWaitLimitMs));
    EXPECT_EQ(messages.first().first().toString(), "Devis supprime.");
    follow([](const Quotes &list) { return list.isEmpty(); });
    EXPECT_EQ(page.state(), QuotesPageModel::LoadState::Empty);
}

TEST_F(QuotesPageModelTest, ReopenedTwiceAndDuplicatedShowTheirChipsAndHistory)
{
    const auto quote = stored();
    follow([](const Quotes &list) { return list.size() == 1; });
    QSignalSpy messages(&page, &QuotesPageModel::messageRequested);
    page.runMenu(quote.id, QuotesPageModel::MenuAction::ReopenTakeaway);
    ASSERT_TRUE(messages.count() == 1 || messages.wait(testsupport::kWaitLimitMs));
    // Hands the page the quote with its first reopening recorded before the second one is asked
    // for. Calling first() is fine here, as the stored quote is not removed in this test.
    follow([](const Quotes &list) { return list.first().orderHistory.size() == 1; });
    page.runMenu(quote.id, QuotesPageModel::MenuAction::ReopenRoom);
    ASSERT_TRUE(messages.count() == 2 || messages.wait(testsupport::kWaitLimitMs));
    EXPECT_EQ(messages[0].first().toString(), "Devis repris en commande a emporter.");
    EXPECT_EQ(messages[1].first().toString(), "Devis repris en table.");
    follow([](const Quotes &list) { return list.first().orderHistory.size() == 2; });
    auto row = page.list()->rows()->rows().first();
    EXPECT_EQ(row.value("repriseText").toString(), "2 reprise(s)");
    EXPECT_EQ(row.value("statusLabel").toString(), "Transforme en commande");
    EXPECT_EQ(page.details(quote.id).value("history").toList().size(), 2);

    page.runMenu(quote.id, QuotesPageModel::MenuAction::Duplicate);
    ASSERT_TRUE(messages.count() == 3 || messages.wait(testsupport::kWaitLimitMs));
    EXPECT_EQ(messages[2].first().toString(), "Devis duplique : DEV-20250131-4521-0002");
    follow([](const Quotes &list) { return list.size() == 2; });
    // Looked up by title so that the test does not depend on how the two quotes are sorted. If the
    // title is missing, `row` still holds the original quote and the check on `duplicated` fails.
    for (const auto &listed : page.list()->rows()->rows())
        if (listed.value("title") == "DEV-20250131-4521-0002")
            row = listed;
    EXPECT_TRUE(row.value("duplicated").toBool());
    // The link back to the source uses the quote's id, not its number.
    EXPECT_TRUE(page.details(row.value("id").toString()).value("lines").toStringList().contains(
        "Duplique depuis : " + quote.id));

    QSignalSpy sheets(&page, &QuotesPageModel::exportSheetRequested);
    page.runMenu(quote.id, QuotesPageModel::MenuAction::Share);
    // No wait here: the sheet is requested before runMenu returns.
    ASSERT_EQ(sheets.count(), 1);
    EXPECT_EQ(sheets.first().first().value<QuoteExportSheetModel *>()->title(), "Exporter DEV-20250131-4521-0001");
}

// Years of quotes: the page reads the newest page of them, and older pages as it scrolls.
TEST(QuotesPageReads, ThePageReadsItsNewestQuotesAPageAtATime)
{
    testsupport::TestStore test;
    // Wraps the same store, so it sees what the repository reads, while the seeding below is
    // committed to the inner store directly.
    const auto counting = std::make_shared<testsupport::CountingReadsStore>(test.store, QStringLiteral("quotes"));
    const auto clock = std::make_shared<core::FakeClock>(QDateTime(QDate(2025, 1, 31), QTime(10, 30), Qt::LocalTime));
    const auto repository = std::make_shared<QuotesRepository>(counting, QStringLiteral("resto-1"), clock, clock);
    docdb::WriteBatch years;
    // Quotes are a week apart, so a higher n is newer: q0 dates from 1 January 2022 and q129 from
    // 903 days later, still before the clock's date.
    for (int n = 0; n < 130; ++n) {
        auto quote = customerstest::sampleQuote(1);
        quote.id = QStringLiteral("q%1").arg(n);
        // Pads to four digits, so n = 7 gives DEV-0007.
        quote.quoteNumber = QStringLiteral("DEV-%1").arg(n, 4, 10, QLatin1Char('0'));
        quote.createdAt = QDateTime(QDate(2022, 1, 1), QTime(12, 0), Qt::LocalTime).addDays(7 * n);
        years.set(repository->quotesPath() + QLatin1Char('/') + quote.id, quote.toMap());
    }
    runTask(test.store->commit(years));

    state::ProviderContainer container;
    container.overrideWithValue(quotesRepositoryProvider, repository);
    // The cast gives the null a pointer type, which a bare nullptr lacks.
    container.overrideWithValue(core::urlLauncherProvider, static_cast<plugins::UrlLauncherPlugin *>(nullptr));
    container.overrideWithValue(auth::canManageCatalogProvider, false);
    // The container, the scope and the page are declared in this order so that the page is
    // destroyed first. The overrides come before setScope, which is when the page can start
    // reading providers.
    view_model::ProviderScope scope{container};
    QuotesPageModel page;
    page.setScope(&scope);
    const auto shows = [&](int count) { return QTest::qWaitFor([&] { return page.list()->rows()->rowCount() == count; }, testsupport::kWaitLimitMs); };

    ASSERT_TRUE(shows(50));
    // With 130 quotes stored, a first read of 50 shows that the limit reaches the store and is not
    // applied to the rows afterwards. The newest 50 run from DEV-0129 down to DEV-0080.
    EXPECT_EQ(counting->largest, 50);
    EXPECT_EQ(page.list()->rows()->rows().first().value("title").toString(), "DEV-0129");
    EXPECT_EQ(page.list()->rows()->rows().last().value("title").toString(), "DEV-0080");
    EXPECT_TRUE(page.list()->hasMore());
    page.list()->loadMore();
    ASSERT_TRUE(shows(100));
    page.list()->loadMore();
    ASSERT_TRUE(shows(130));
    EXPECT_EQ(page.list()->rows()->rows().last().value("title").toString(), "DEV-0000");
    // A third page would reach 150, but only 130 quotes exist, so nothing is left to load.
    EXPECT_FALSE(page.list()->hasMore());
    // Loading more widens the read from the newest quote instead of fetching just the next 50, so
    // the largest read ends at the full 130.
    EXPECT_EQ(counting->largest, 130);
}
