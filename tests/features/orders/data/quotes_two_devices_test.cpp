// Two devices numbering quotes at the same moment, on one embedded file and through a
// document server.
#include "features/orders/data/quotes_repository.h"

#include "support/fake_clock.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "support/document_server_process.h"
#include "support/remote_device_store.h"
#include "tests/features/orders/support/quote_samples.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

using namespace orders;

namespace {

const QString kRestaurant = QStringLiteral("resto-1");
constexpr int kPerDevice = 50;

// One Tally is shared by both device coroutines through a pointer. A quote number handed out twice
// raises made twice but enters the set once, so comparing the two shows duplicates.
struct Tally {
    std::set<QString> numbers;
    int made = 0;
    int finished = 0;
    // Transactions that lost the race five times and gave up: the user taps again.
    int abortedAndRetried = 0;
    std::string failures;
};

// The counter made moves on only after a success, so an aborted creation is tried again until this
// device has its 50 quotes. Any other CloudError ends the loop, yet finished still rises, so the
// wait in createAtOnce can end and show the error text.
QCoro::Task<void> createInTurn(std::shared_ptr<QuotesRepository> repository, Tally *tally)
{
    for (int made = 0; made < kPerDevice;) {
        try {
            auto creating = repository->createFromOrder(customerstest::draftFor(QStringLiteral("0612344521")),
                                                        customerstest::quotableOrder());
            const orders::QuoteDocument quote = co_await creating;
            tally->numbers.insert(quote.quoteNumber);
            ++tally->made;
            ++made;
        } catch (const docdb::CloudError &error) {
            if (error.code() != docdb::codes::aborted) {
                tally->failures += error.toText().toStdString() + "\n";
                break;
            }
            ++tally->abortedAndRetried;
        }
    }
    ++tally->finished;
}

class QuotesTwoDevicesTest : public ::testing::Test {
protected:
    void createAtOnce(std::shared_ptr<docdb::DocumentStore> first, std::shared_ptr<docdb::DocumentStore> second)
    {
        auto one = std::make_shared<QuotesRepository>(first, kRestaurant, m_clock, m_clock);
        auto two = std::make_shared<QuotesRepository>(second, kRestaurant, m_clock, m_clock);
        Tally tally;
        // A QCoro task runs at once up to its first suspension, so the second device starts
        // without waiting for the first to be done. qWaitFor then runs the event loop that carries
        // both on.
        auto a = createInTurn(one, &tally);
        auto b = createInTurn(two, &tally);
        ASSERT_TRUE(QTest::qWaitFor([&] { return tally.finished == 2; }, 120000));

        EXPECT_EQ(tally.failures, "");
        EXPECT_EQ(tally.made, 2 * kPerDevice);
        EXPECT_EQ(tally.numbers.size(), std::size_t(2 * kPerDevice));
        // The set sorts as text, and the zero padding makes that the numeric order. The day comes
        // from the fake clock, and 4521 matches the end of the draft's phone number.
        EXPECT_EQ(tally.numbers.begin()->toStdString(), "DEV-20250131-4521-0001");
        // A creation that gave up raised nothing: the numbers run without a gap.
        EXPECT_EQ(tally.numbers.rbegin()->toStdString(), "DEV-20250131-4521-0100");
        // Recorded rather than checked, because the count of lost races depends on timing.
        RecordProperty("abortedAndRetried", tally.abortedAndRetried);
    }

    QTemporaryDir m_dir;
    std::shared_ptr<core::FakeClock> m_clock =
        std::make_shared<core::FakeClock>(QDateTime(QDate(2025, 1, 31), QTime(10, 30), Qt::LocalTime));
};

} // namespace

TEST_F(QuotesTwoDevicesTest, OneEmbeddedFileGivesAHundredDistinctNumbers)
{
    const QString file = m_dir.filePath(QStringLiteral("shared.sqlite"));
    // Two store objects on the same path, so the devices meet only in the file.
    createAtOnce(std::make_shared<docdb::SqliteDocumentStore>(file), std::make_shared<docdb::SqliteDocumentStore>(file));
}

TEST_F(QuotesTwoDevicesTest, TheDocumentServerGivesAHundredDistinctNumbers)
{
    ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
    testsupport::DocumentServerProcess::Options open;
    open.openRules = true;
    testsupport::DocumentServerProcess server(open);
    createAtOnce(testsupport::openRemoteDevice(server.url(), m_dir.filePath(QStringLiteral("a"))),
                 testsupport::openRemoteDevice(server.url(), m_dir.filePath(QStringLiteral("b"))));
}
