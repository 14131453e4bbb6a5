/*
 * Runs the quotes repository against a test document store and a clock the tests move by hand,
 * comparing the returned quotes with what was stored. Creating a quote takes a number from one
 * shared counter, raises it and saves a snapshot of the order. Marking, status changes and
 * deletion then act on the stored document, so a quote object held by a test can go stale and has
 * to be read again to show them. The last tests cover blank ids, deleted quotes and the order of
 * the watched list.
 */
#include "features/orders/data/quote_state_error.h"
#include "features/orders/data/quotes_repository.h"
#include "features/orders/domain/room_table_state_labels.h"
#include "features/orders/domain/stored_type_error.h"

#include "support/fake_clock.h"
#include "platform/state/async_value.h"
#include "support/recorder.h"
#include "support/run_task.h"
#include "support/test_store.h"
#include "tests/features/orders/support/quote_samples.h"

#include <gtest/gtest.h>

using namespace orders;
using customerstest::draftFor;
using customerstest::quotableOrder;
using orders::QuoteDocument;
using orders::QuoteStatus;
using testsupport::runTask;

namespace {

class QuotesRepositoryTest : public ::testing::Test {
protected:
    // The default phone ends in 4521, which is the customer part of the numbers expected below.
    QuoteDocument create(const QString &phone = QStringLiteral("06 12 34 45 21"))
    {
        return runTask(repository.createFromOrder(draftFor(phone), quotableOrder()));
    }
    docdb::DocumentSnapshot stored(const QString &path)
    {
        return runTask(test.store->getDocument(path, docdb::Source::Default));
    }
    void setCounter(const docdb::Value &next)
    {
        runTask(test.store->set(repository.counterPath(), docdb::Map{{QStringLiteral("next"), next}}));
    }
    docdb::Value storedNext() { return stored(repository.counterPath()).data.value(QStringLiteral("next")); }
    int quoteCount()
    {
        return runTask(test.store->getQuery(docdb::Query{repository.quotesPath()}, docdb::Source::Default)).docs.size();
    }
    // Returns the message of the expected error, or an empty string when the task succeeds, so a
    // check for "not-found" also fails if nothing was thrown. Exceptions of other types pass
    // through and fail the test.
    template <typename Error>
    QString failureOf(QCoro::Task<void> task)
    {
        try {
            runTask(std::move(task));
        } catch (const Error &error) {
            return QString::fromUtf8(error.what());
        }
        return {};
    }

    testsupport::TestStore test;
    // The local date supplies the 20250131 in quote numbers. Being the last day of January, it
    // makes a one-day step change the month too.
    std::shared_ptr<core::FakeClock> clock =
        std::make_shared<core::FakeClock>(QDateTime(QDate(2025, 1, 31), QTime(10, 30), Qt::LocalTime));
    // Must stay declared after the store and the clock: members are initialised in declaration
    // order, and the repository is built from both.
    QuotesRepository repository{test.store, QStringLiteral("resto-1"), clock, clock};
};

struct NumberingCase {
    // Becomes part of the generated test name, so it must be unique and made of letters and digits
    // without spaces.
    const char *name;
    // No value means the counter document is not written at all; a null docdb::Value means it
    // exists with a null next. Both start numbering at 1.
    std::optional<docdb::Value> counter;
    const char *phone;
    const char *customerName;
    const char *expectedNumber;
    qint64 storedNext;
};

class QuoteNumberingTest : public QuotesRepositoryTest, public ::testing::WithParamInterface<NumberingCase> {};

} // namespace

// A number joins the issue date, a four-character customer part and the counter. The customer part
// is the last four phone digits, so the name Dupont is not used when a phone is given. The stored
// counter must end one above the number used, and the saved quote must carry the same number as
// the returned one.
TEST_P(QuoteNumberingTest, NumbersFromTheCounterAndRaisesIt)
{
    const NumberingCase &c = GetParam();
    if (c.counter)
        setCounter(*c.counter);
    const QuoteDocument quote = runTask(repository.createFromOrder(
        draftFor(QString::fromUtf8(c.phone), QString::fromUtf8(c.customerName)), quotableOrder()));
    EXPECT_EQ(quote.quoteNumber, QString::fromUtf8(c.expectedNumber));
    EXPECT_EQ(storedNext(), docdb::Value(c.storedNext));
    EXPECT_EQ(stored(repository.quotePath(quote.id)).data.value(QStringLiteral("quoteNumber")),
              docdb::Value(quote.quoteNumber));
}

// The counter is padded to four digits but not cut: 12 gives 0012 and 10000 keeps five digits. A
// fractional 7.9 is used as 7 and stored as 8. The phone "12" is too short, so the name Li is put
// in capitals and filled up to LIXX; with neither phone nor name the part is CLNT.
INSTANTIATE_TEST_SUITE_P(
    Counters, QuoteNumberingTest,
    ::testing::Values(
        NumberingCase{"Twelfth", docdb::Value(qint64(12)), "06 12 34 45 21", "Dupont", "DEV-20250131-4521-0012", 13},
        NumberingCase{"NoCounter", std::nullopt, "06 12 34 45 21", "Dupont", "DEV-20250131-4521-0001", 2},
        NumberingCase{"NullNext", docdb::Value(), "06 12 34 45 21", "Dupont", "DEV-20250131-4521-0001", 2},
        NumberingCase{"LastFourDigits", docdb::Value(qint64(9999)), "0612344521", "", "DEV-20250131-4521-9999", 10000},
        NumberingCase{"FiveDigits", docdb::Value(qint64(10000)), "0612344521", "", "DEV-20250131-4521-10000", 10001},
        NumberingCase{"Fraction", docdb::Value(7.9), "0612344521", "", "DEV-20250131-4521-0007", 8},
        NumberingCase{"NoNameNoPhone", docdb::Value(qint64(3)), "", "", "DEV-20250131-CLNT-0003", 4},
        NumberingCase{"ShortName", docdb::Value(qint64(3)), "12", "Li", "DEV-20250131-LIXX-0003", 4}),
    [](const auto &info) { return std::string(info.param.name); });

// The text stays in the counter and no quote is saved, so a failed creation neither repairs nor
// resets the sequence.
TEST_F(QuotesRepositoryTest, ACounterThatIsNotANumberWritesNothing)
{
    setCounter(docdb::Value(QStringLiteral("douze")));
    EXPECT_THROW(create(), orders::StoredTypeError);
    EXPECT_EQ(storedNext(), docdb::Value(QStringLiteral("douze")));
    EXPECT_EQ(quoteCount(), 0);
}

// The date part follows the clock while the counter goes on: 0007 on 31 January is followed by
// 0008 on 1 February.
TEST_F(QuotesRepositoryTest, OneSequenceRunsAcrossDays)
{
    setCounter(docdb::Value(qint64(7)));
    EXPECT_EQ(create().quoteNumber, "DEV-20250131-4521-0007");
    clock->advance(std::chrono::hours(24));
    EXPECT_EQ(create().quoteNumber, "DEV-20250201-4521-0008");
}

TEST_F(QuotesRepositoryTest, AQuoteHoldsASnapshotOfTheOrderNeitherOpenNorPaid)
{
    // The order is given a payment first, so the checks below prove that the snapshot drops it
    // rather than never having had one.
    orders::RoomTableState order = quotableOrder();
    order.paidAt = clock->now();
    order.paymentMethodKey = QStringLiteral("cash");
    orders::QuoteDraft draft = draftFor(QStringLiteral("0612344521"));
    // A negative deposit is stored as zero, not refused.
    draft.depositAmount = -50;
    const QuoteDocument quote = runTask(repository.createFromOrder(draft, order));

    EXPECT_EQ(quote.status, QuoteStatus::issued);
    EXPECT_EQ(quote.sourceTableId, "table_7");
    EXPECT_FALSE(quote.sourceTable.isOpen);
    EXPECT_EQ(quote.sourceTable.quoteId, quote.id);
    EXPECT_EQ(quote.sourceTable.quotedAt, clock->now());
    EXPECT_FALSE(quote.sourceTable.paidAt.has_value());
    EXPECT_FALSE(quote.sourceTable.paymentMethodKey.has_value());
    EXPECT_DOUBLE_EQ(quote.totalTtc, 25.0);
    EXPECT_DOUBLE_EQ(quote.depositAmount, 0.0);
    EXPECT_EQ(quote.eventLabel, "Mariage");
    EXPECT_EQ(quote.conditions, "Acompte a la commande");
    EXPECT_EQ(quote.validUntil, draft.validUntil);

    const docdb::Map map = stored(repository.quotePath(quote.id)).data;
    EXPECT_EQ(map.value("restaurantId"), docdb::Value("resto-1"));
    EXPECT_EQ(map.value("quoteId"), docdb::Value(quote.id));
    EXPECT_TRUE(map.value("createdAtServer").isTimestamp());
    // Reads the stored map back through fromMap, so a field lost between saving and loading shows
    // up here.
    const QuoteDocument read = QuoteDocument::fromMap(quote.id, map);
    EXPECT_EQ(read.customer, quote.customer);
    EXPECT_EQ(read.sourceTable.quoteId, quote.id);
    EXPECT_DOUBLE_EQ(read.depositAmount, 0.0);
}

TEST_F(QuotesRepositoryTest, AnOrderAlreadyInProductionIsRefusedBeforeAnyWrite)
{
    orders::RoomTableState sent = quotableOrder();
    // One line already sent to the kitchen is enough to refuse the quote.
    sent.lines[0].sendStatus = orders::RoomLineSendStatus::sentKitchen;
    try {
        runTask(repository.createFromOrder(draftFor(QStringLiteral("0612344521")), sent));
        // Without this, a call that wrongly succeeds would skip the handler and its check.
        ADD_FAILURE() << "no error";
    } catch (const QuoteStateError &error) {
        EXPECT_EQ(error.message(), "quote_not_allowed");
    }
    // The counter document was not even created, so a refused order uses up no number.
    EXPECT_FALSE(stored(repository.counterPath()).exists);
    EXPECT_EQ(quoteCount(), 0);
}

TEST_F(QuotesRepositoryTest, ADuplicateStartsAfreshWhateverTheSourceWentThrough)
{
    QuoteDocument source = create();
    runTask(repository.markTransformedToOrder(quotableOrder(QStringLiteral("t1")), source));
    runTask(repository.markTransformedToOrder(quotableOrder(QStringLiteral("t2")), source));
    // The source in memory still has the empty history from its creation. It must be read again,
    // or the duplicate's empty history would prove nothing.
    source = QuoteDocument::fromMap(source.id, stored(repository.quotePath(source.id)).data);
    ASSERT_EQ(source.orderHistory.size(), 2);

    // Forty days after 31 January 2025 is 12 March, as February has 28 days. The copy takes that
    // date and the next number, 0002, and its validity is counted as 30 days from the new now
    // rather than copied from the source.
    clock->advance(std::chrono::hours(24 * 40));
    const QuoteDocument copy = runTask(repository.duplicateQuote(source));
    EXPECT_NE(copy.id, source.id);
    EXPECT_EQ(copy.quoteNumber, "DEV-20250312-4521-0002");
    EXPECT_EQ(copy.status, QuoteStatus::issued);
    EXPECT_TRUE(copy.orderHistory.isEmpty());
    EXPECT_EQ(copy.sourceQuoteId, source.id);
    EXPECT_EQ(copy.validUntil, clock->now().addDays(30));
    EXPECT_EQ(copy.sourceTable.quoteId, copy.id);
    EXPECT_EQ(copy.customer, source.customer);
    EXPECT_DOUBLE_EQ(copy.depositAmount, source.depositAmount);
}

// Both calls pass the same stale quote, whose history is empty. Building the new history from that
// copy would overwrite the first entry and leave one; two entries in call order show that the
// stored history is extended.
TEST_F(QuotesRepositoryTest, ReopeningAppendsToTheStoredHistoryNotTheCallersCopy)
{
    const QuoteDocument stale = create();
    runTask(repository.markTransformedToOrder(quotableOrder(QStringLiteral("other_device")), stale));
    // This device still holds the copy without the other device's entry.
    runTask(repository.markTransformedToOrder(quotableOrder(QStringLiteral("this_device")), stale));

    const QuoteDocument now = QuoteDocument::fromMap(stale.id, stored(repository.quotePath(stale.id)).data);
    ASSERT_EQ(now.orderHistory.size(), 2);
    EXPECT_EQ(now.orderHistory[0].orderId, "other_device");
    EXPECT_EQ(now.orderHistory[1].orderId, "this_device");
    EXPECT_EQ(now.orderHistory[1].orderLabel, orders::kitchenLabel(quotableOrder()));
    EXPECT_EQ(now.status, QuoteStatus::transformedToOrder);
}

// Updating a missing quote has to fail with not-found. A write that creates absent documents would
// bring a deleted quote back with few of its fields, hence the final check that nothing exists at
// its path.
TEST_F(QuotesRepositoryTest, ChangesToADeletedQuoteNeverRecreateIt)
{
    const QuoteDocument quote = create();
    runTask(repository.deleteQuote(quote.id));
    EXPECT_EQ(failureOf<docdb::CloudError>(repository.updateStatus(quote.id, QuoteStatus::accepted)).contains("not-found"),
              true);
    EXPECT_TRUE(failureOf<docdb::CloudError>(repository.markTransformedToOrder(quotableOrder(), quote))
                    .contains("not-found"));
    EXPECT_FALSE(stored(repository.quotePath(quote.id)).exists);
    // The screen reads the quote's own wording, not the store's generic one.
    try {
        runTask(repository.markTransformedToOrder(quotableOrder(), quote));
        ADD_FAILURE() << "a deleted quote was marked";
    } catch (...) {
        // std::current_exception refers to the caught error just while this handler runs, so the
        // description has to be made here.
        EXPECT_EQ(state::describeError(std::current_exception()).text, QStringLiteral("Devis introuvable."));
    }
}

TEST_F(QuotesRepositoryTest, BlankIdsWriteNothingAndStatusesChangeStoredQuotes)
{
    const QuoteDocument quote = create();
    // Changes the id alone, giving an otherwise valid quote that points at no document.
    const QuoteDocument blank = quote.copyWith({.id = QStringLiteral("  ")});
    runTask(repository.updateStatus(QStringLiteral(" "), QuoteStatus::refused));
    runTask(repository.markTransformedToOrder(quotableOrder(), blank));
    runTask(repository.deleteQuote(QString()));
    // Blank ids are ignored without an exception. One remaining quote, still issued, shows that
    // the three calls neither deleted nor changed it and added no other document.
    EXPECT_EQ(quoteCount(), 1);
    EXPECT_EQ(stored(repository.quotePath(quote.id)).data.value("status"), docdb::Value("issued"));

    runTask(repository.updateStatus(quote.id, QuoteStatus::expired));
    EXPECT_EQ(stored(repository.quotePath(quote.id)).data.value("status"), docdb::Value("expired"));
}

// The three quotes date from 10:30, 10:32 and 10:35. The legacy one is written last but belongs in
// the middle, so neither write order nor pushing undated quotes to one end would pass.
TEST_F(QuotesRepositoryTest, TheListIsNewestFirst)
{
    const QuoteDocument first = create();
    clock->advance(std::chrono::minutes(5));
    const QuoteDocument second = create();
    // An older document without createdAt is placed by its issue date.
    docdb::Map legacy = first.copyWith({.id = QStringLiteral("legacy")}).toMap();
    // A null createdAt makes the list fall back to issuedAt, here two minutes after the first
    // quote.
    legacy.insert("createdAt", docdb::Value());
    legacy.insert("issuedAt", "2025-01-31T10:32:00.000");
    runTask(test.store->set(repository.quotePath("legacy"), legacy));

    testsupport::Recorder<QList<QuoteDocument>> recorder(repository.watchQuotes());
    // The watch may deliver shorter lists first, so the test waits for all three quotes and then
    // looks at the latest list. Stopping on failure protects the indexed reads below.
    ASSERT_TRUE(recorder.waitFor([](const auto &quotes) { return quotes.size() == 3; }));
    const auto &quotes = recorder.values.last();
    EXPECT_EQ(quotes[0].id, second.id);
    EXPECT_EQ(quotes[1].id, "legacy");
    EXPECT_EQ(quotes[2].id, first.id);
}
