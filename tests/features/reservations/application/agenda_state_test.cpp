/*
 * Tests the agenda's view state and the providers derived from it. The first test drives the
 * controller alone and counts what it publishes. The others put chosen values into a
 * ProviderContainer and read the derived providers; the last one changes a source and reads again,
 * which shows that day, agenda and settings follow it.
 */
#include "features/reservations/application/agenda_providers.h"
#include "features/reservations/application/reservations_providers.h"

#include "core/session/session_providers.h"
#include "support/fake_clock.h"
#include "features/restaurant/application/restaurant_profile_providers.h"
#include "platform/state/provider_container.h"
#include "tests/features/reservations/support/days_of_the_list.h"

#include <gtest/gtest.h>

using namespace reservations;

namespace {

// Sets only what the agenda tests depend on; the other fields keep their defaults.
Reservation at(const QString &id, QDateTime when, ReservationStatus status = ReservationStatus::planned)
{
    Reservation r;
    r.id = id;
    r.reservedAt = when;
    r.status = status;
    return r;
}

} // namespace

TEST(ReservationsViewController, MovesByCalendarDaysAndClearsTheHighlightButOnFocus)
{
    ReservationsViewController controller(QDate(2025, 3, 29)); // the last Saturday of March
    int published = 0;
    controller.addListener([&](const ReservationsViewState &) { ++published; });

    controller.goToNextDay();
    EXPECT_EQ(controller.state().selectedDay, QDate(2025, 3, 30));
    controller.goToNextDay();
    EXPECT_EQ(controller.state().selectedDay, QDate(2025, 3, 31));
    // Where clocks go forward on 30 March 2025, as in much of Europe, that day has 23 hours. Going
    // back 24 hours from midnight on the 31st would give 23:00 on the 29th; a calendar day gives
    // the 30th.
    controller.goToPreviousDay();
    EXPECT_EQ(controller.state().selectedDay, QDate(2025, 3, 30));

    controller.setSearchQuery(" dup ");
    // Focusing takes the day from the reservation's time and the filter from its status, empties
    // the search and sets the highlight, all in one change.
    controller.focusReservation(at("r7", QDateTime(QDate(2025, 10, 26), QTime(20, 0), Qt::LocalTime),
                                   ReservationStatus::cancelled));
    const ReservationsViewState focused{QDate(2025, 10, 26), AgendaStatusFilter::cancelled, QString(), QString("r7")};
    EXPECT_EQ(controller.state(), focused);

    // Typing a search drops the highlight but leaves the filter that the focus had set.
    controller.setSearchQuery("d");
    EXPECT_FALSE(controller.state().highlightedReservationId);
    EXPECT_EQ(controller.state().statusFilter, AgendaStatusFilter::cancelled);
    controller.clearSearch();
    EXPECT_EQ(controller.state().searchQuery, "");
    // Three moves, two searches, one focus and one clearing make seven. So adding the listener
    // publishes nothing, and the focus, which changes four fields, is published once.
    EXPECT_EQ(published, 7);
}

TEST(ReservationsStreamProvider, IsEmptyWithoutAReadySessionAndARestaurant)
{
    struct Case {
        const char *what;
        core::AppSessionStatus status;
        QString restaurantId;
    };
    // Each case breaks one condition: the first two have an id but a session that is not ready,
    // the third is ready but its id is only spaces.
    const Case cases[] = {{"signed out", core::AppSessionStatus::signedOut, "r1"},
                          {"no restaurant selected", core::AppSessionStatus::noRestaurantSelected, "r1"},
                          {"ready without a restaurant id", core::AppSessionStatus::ready, "  "}};
    for (const auto &c : cases) {
        // A new container for each case, so nothing computed under the previous session is carried
        // over.
        state::ProviderContainer container;
        core::AppSession session;
        session.status = c.status;
        session.activeRestaurantId = c.restaurantId;
        container.overrideWithValue(core::appSessionProvider, session);
        // Reading the store would fail: none is given.
        const auto list = container.read(reservationsStreamProvider);
        // Expects a value that happens to be empty, not a loading or failed state.
        ASSERT_TRUE(list.hasValue()) << c.what;
        EXPECT_TRUE(list.value().isEmpty()) << c.what;
    }
}

TEST(AgendaProviders, FollowTheViewStateAndTheLiveList)
{
    state::ProviderContainer container;
    // The first selected day comes from this clock: nothing else chooses Friday before it is read
    // below.
    auto clock = std::make_shared<core::FakeClock>(QDateTime(QDate(2025, 6, 13), QTime(9, 0), Qt::LocalTime));
    container.overrideWithValue(core::clockProvider, std::shared_ptr<const core::Clock>(clock));
    container.overrideWithValue(restaurant::restaurantProfileStreamProvider, restaurant::RestaurantProfile::defaults());
    const QDate friday(2025, 6, 13);
    reservationstest::readDaysFromTheWholeList(container);
    container.overrideWithValue(
        reservationsStreamProvider,
        QList<Reservation>{at("lunch", QDateTime(friday, QTime(12, 30), Qt::LocalTime)),
                           at("gone", QDateTime(friday, QTime(20, 0), Qt::LocalTime), ReservationStatus::cancelled),
                           at("saturday", QDateTime(friday.addDays(1), QTime(20, 0), Qt::LocalTime))});

    EXPECT_EQ(container.read(selectedAgendaDayProvider), friday);
    const auto data = container.read(reservationAgendaDataProvider);
    ASSERT_TRUE(data.hasValue());
    EXPECT_EQ(data.value().lunch.size(), 1);
    // One of three remains: "gone" is cancelled and "saturday" falls on the next day. The summary
    // below still counts the cancelled one, so a reservation missing from this list is not missing
    // from the counts.
    EXPECT_EQ(data.value().dayReservations.size(), 1);
    const auto summary = container.read(reservationDaySummaryProvider);
    ASSERT_TRUE(summary.hasValue());
    EXPECT_EQ(std::pair(summary.value().plannedCount, summary.value().cancelledCount), std::pair(1, 1));

    container.read(reservationsViewControllerProvider)->goToNextDay();
    EXPECT_EQ(container.read(selectedAgendaDayProvider), friday.addDays(1));
    // 20:00 falls under dinner, as 12:30 fell under lunch. value(0) gives a default reservation
    // for an empty list, so a missing entry fails the comparison instead of reading out of range.
    EXPECT_EQ(container.read(reservationAgendaDataProvider).value().dinner.value(0).id, "saturday");

    // Starts from the defaults and turns on one switch, which the derived settings must carry
    // while still offering two message templates.
    container.overrideWithValue(reservationSettingsStreamProvider,
                                ReservationSettings::defaults().copyWith({.enableSmsButton = true}));
    const auto ui = container.read(reservationUiSettingsProvider);
    ASSERT_TRUE(ui.hasValue());
    EXPECT_TRUE(ui.value().enableSmsButton);
    EXPECT_EQ(ui.value().messageTemplates.size(), 2);
}
