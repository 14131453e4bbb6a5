/*
 * Seeds a SQLite store with a year of reservations, opens the agenda page model and the calendar
 * model on it, and compares both what they show and how much they read with counts worked out from
 * the seeding formula. The seeding writes straight to the SQLite store, while the models get the
 * counting wrapper around it, so the counters see the models' traffic and not the setup. Results
 * arrive through the event loop, which is why the checks poll with a time limit. The read limits
 * are checked before the search, which has to look beyond the days shown.
 */
#include "features/reservations/presentation/reservation_calendar_model.h"
#include "features/reservations/presentation/reservations_page_model.h"

#include "features/reservations/application/reservations_providers.h"

#include "core/session/session_providers.h"
#include "support/fake_clock.h"
#include "core/widgets/view_model/provider_scope.h"
#include "features/restaurant/application/restaurant_profile_providers.h"
#include "platform/docdb/document_path.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "platform/state/provider_container.h"
#include "support/run_task.h"
#include "tests/support/counting_reads_store.h"
#include "tests/support/wait_limit.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace reservations;

namespace {

// The fake clock is given this same instant, so the "today" of the models and of the expected
// counts does not depend on when the test runs.
const QDateTime now(QDate(2025, 6, 13), QTime(9, 0), Qt::LocalTime);
constexpr int kKept = 10000;
constexpr int kDaysBack = 365;
constexpr int kDaysAhead = 14;

// When the n-th kept reservation is booked: spread evenly from a year back to two weeks ahead,
// between 12:00 and 22:00.
QDateTime bookedAt(int n)
{
    // The division drops the fraction, so about 26 reservations share a day: n = 0 falls 365 days
    // back, and n = 9999 gives 9999 * 379 / 10000 = 378, which is 13 days ahead.
    const int days = kDaysBack + kDaysAhead;
    const QDate day = now.date().addDays(-kDaysBack + qint64(n) * days / kKept);
    // Forty quarter-hour slots are used in turn, from 12:00 for n % 40 = 0 to 21:45 for n % 40 =
    // 39, so no booking crosses midnight into another day.
    return QDateTime(day, QTime(12, 0).addSecs(60 * 15 * (n % 40)), Qt::LocalTime);
}

// Counts by running the seeding formula again, both ends included, so the expected numbers never
// come from the store under test. Today, for example, holds n = 9631 to 9656, which is 26
// reservations.
int keptBetween(const QDate &first, const QDate &last)
{
    int count = 0;
    for (int n = 0; n < kKept; ++n) {
        const QDate day = bookedAt(n).date();
        count += first <= day && day <= last ? 1 : 0;
    }
    return count;
}

// A restaurant that has taken reservations for a year, its agenda page and calendar open on
// a real SQLite store whose reads of reservations are counted.
class AgendaReadsTest : public ::testing::Test {
protected:
    AgendaReadsTest()
    {
        using docdb::paths::child;
        QList<docdb::Write> batch;
        for (int n = 0; n < kKept; ++n) {
            Reservation r;
            // The number is padded to five digits, so a search for "Nom00042" matches one name and
            // is not a prefix of another.
            r.customerName = QStringLiteral("Nom%1").arg(n, 5, 10, QLatin1Char('0'));
            r.guests = 2 + n % 5;
            r.reservedAt = bookedAt(n);
            r.createdAt = r.reservedAt.addDays(-3);
            batch.append({docdb::Write::Kind::Set,
                          child(QStringLiteral("restaurants/r1/reservations"), QStringLiteral("k%1").arg(n)),
                          r.toFirestore()});
            // Commits in groups of 500, and std::exchange leaves an empty batch for the next
            // group. The second condition writes the remainder if kKept stops being a multiple of
            // 500.
            if (batch.size() == 500 || n + 1 == kKept)
                runTask(sqlite->commit(std::exchange(batch, {})));
        }
        core::AppSession session;
        session.status = core::AppSessionStatus::ready;
        session.activeRestaurantId = QStringLiteral("r1");
        container.overrideWithValue(core::appSessionProvider, session);
        // The models and the test share this one wrapper, so the test can read its counters
        // through `store` after the models have used it.
        container.overrideWithValue(core::documentStoreProvider, std::shared_ptr<docdb::DocumentStore>(store));
        container.overrideWithValue(core::clockProvider,
                                    std::shared_ptr<const core::Clock>(std::make_shared<core::FakeClock>(now)));
        container.overrideWithValue(reservationSettingsStreamProvider, ReservationSettings::defaults());
        container.overrideWithValue(restaurant::restaurantProfileStreamProvider,
                                    restaurant::RestaurantProfile::defaults());
    }

    // The order of these members matters: the database file lives in the directory, the wrapper
    // needs the SQLite store and the scope refers to the container. Destruction runs the other way
    // round.
    QTemporaryDir dir;
    std::shared_ptr<docdb::DocumentStore> sqlite =
        std::make_shared<docdb::SqliteDocumentStore>(dir.filePath(QStringLiteral("store.sqlite")));
    std::shared_ptr<testsupport::CountingReadsStore> store =
        std::make_shared<testsupport::CountingReadsStore>(sqlite, QStringLiteral("reservations"));
    state::ProviderContainer container;
    view_model::ProviderScope scope{container};
};

// The agenda's day, the calendar's month and the alerts read what they show, not the year
// behind them; the search still finds a reservation of a year ago.
TEST_F(AgendaReadsTest, TheAgendaReadsTheDaysItShowsNotTheYearKept)
{
    ReservationsPageModel page;
    page.setScope(&scope);
    ReservationCalendarModel calendar;
    calendar.setScope(&scope);

    // The widest read the screen needs: the reservations still to come, or a calendar's six weeks.
    int widest = keptBetween(now.date(), now.date().addDays(kDaysAhead));
    // The third day, 25 November 2024, lies in the middle of the year kept and brings another
    // month into the calendar.
    const QDate days[] = {now.date(), now.date().addDays(1), now.date().addDays(-200)};
    for (const QDate &day : days) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        page.selectDay(day);
        calendar.selectDay(day);
        const int expected = keptBetween(day, day);
        // With an expected count of zero, a model that had not loaded anything yet would pass the
        // checks below.
        ASSERT_GT(expected, 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return page.figures()->plannedCount() == expected; }, testsupport::kWaitLimitMs))
            << page.figures()->plannedCount() << " shown for " << expected;
        const QString chip = QString::number(expected) + QStringLiteral(" reservations");
        EXPECT_TRUE(QTest::qWaitFor([&] { return calendar.summary()->chips().value(0) == chip; }, testsupport::kWaitLimitMs))
            << calendar.summary()->chips().value(0).toStdString();
        const auto shownInGrid = [&calendar] {
            int shown = 0;
            for (const auto &cell : calendar.monthCells())
                shown += cell.reservationCount;
            return shown;
        };
        // The range starts at the grid's first cell and not at the first of the month, because the
        // sum above takes in each cell drawn.
        const QDate first = firstMonthCell(day);
        const int inGrid = keptBetween(first, first.addDays(kMonthCellCount - 1));
        EXPECT_TRUE(QTest::qWaitFor([&] { return shownInGrid() == inGrid; }, testsupport::kWaitLimitMs))
            << shownInGrid() << " shown for " << inGrid;
        widest = std::max(widest, inGrid);
    }
    // No single read may bring more than the widest range needed, and all reads together must stay
    // under 5000 of the 10000 kept. The second limit catches many small reads that add up to the
    // whole year.
    EXPECT_LE(store->largest, widest);
    EXPECT_LT(store->heard + store->answered, kKept / 2);

    // Reservation 42 lies 42 * 379 / 10000 = 1 day after the oldest, so 364 days before today and
    // outside the days opened above.
    page.filter()->setSearchQuery(QStringLiteral("Nom00042"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.body()->sections()->rowCount() == 1; }, testsupport::kWaitLimitMs));
    // The row carries its cards as a QObject pointer inside a QVariant. The cast gives null for
    // another type, and the assertion then stops the test before the pointer is used.
    const auto *cards = qobject_cast<kit::MapRowsModel *>(
        page.body()->sections()->rows()[0].value(QStringLiteral("cards")).value<QObject *>());
    ASSERT_TRUE(cards);
    ASSERT_EQ(cards->rowCount(), 1);
}

} // namespace
