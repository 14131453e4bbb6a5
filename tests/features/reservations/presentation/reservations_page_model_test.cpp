/*
 * Makes the stream of reservations fail in a chosen way and checks the French text that the agenda
 * page shows for it. The error enters through the overridden stream provider, passes through the
 * reads by day and comes out in the page body's message and detail. The choice of message has to
 * rest on the error's code, not on its text.
 */
#include "features/reservations/presentation/reservations_page_model.h"

#include "features/reservations/application/reservations_providers.h"

#include "core/session/session_providers.h"
#include "support/fake_clock.h"
#include "core/widgets/view_model/provider_scope.h"
#include "features/restaurant/application/restaurant_profile_providers.h"
#include "platform/docdb/cloud_error.h"
#include "platform/state/provider_container.h"
#include "tests/features/reservations/support/days_of_the_list.h"
#include "tests/support/wait_limit.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace reservations;

namespace {

// `name` labels the row in a failure report, `error` is what the stream fails with and `shown` is
// the exact message expected on the page.
struct FailedRead {
    const char *name;
    docdb::CloudError error;
    QString shown;
};

// A read of the reservations that fails: the rules' refusal is told apart from any other failure,
// whatever language the failure's own text is in.
TEST(ReservationsPageModelTest, AFailedReadShowsWhyInFrench)
{
    // The second row carries "permission-denied" in its text but the code `unavailable`, so a
    // search for words in the text would choose the wrong message.
    const FailedRead cases[] = {
        {"refused by the rules", docdb::CloudError::store(docdb::codes::permissionDenied, "Missing or insufficient permissions."),
         QStringLiteral("Votre compte ne peut pas lire les réservations de ce restaurant.")},
        {"server unreachable", docdb::CloudError::store(docdb::codes::unavailable, "permission-denied by proxy"),
         QStringLiteral("Impossible de charger les réservations pour le moment.")},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        // A new container for each row keeps the failure of one row out of the next.
        state::ProviderContainer container;
        container.overrideWithValue(core::clockProvider,
                                    std::shared_ptr<const core::Clock>(std::make_shared<core::FakeClock>(
                                        QDateTime(QDate(2025, 6, 13), QTime(9, 0), Qt::LocalTime))));
        container.overrideWithValue(reservationSettingsStreamProvider, ReservationSettings::defaults());
        container.overrideWithValue(restaurant::restaurantProfileStreamProvider,
                                    restaurant::RestaurantProfile::defaults());
        // The lambda holds its own copy of the error, so the stream does not depend on the loop's
        // row.
        container.overrideWith(reservationsStreamProvider, [error = row.error](state::Ref &) {
            return state::Stream<QList<Reservation>>::error(std::make_exception_ptr(error));
        });
        reservationstest::readDaysFromTheWholeList(container);
        view_model::ProviderScope scope{container};
        ReservationsPageModel page;
        page.setScope(&scope);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !page.body()->errorMessage().isEmpty(); }, testsupport::kWaitLimitMs));
        EXPECT_EQ(page.body()->errorMessage(), row.shown);
        // Both error texts contain "permission", so this catches raw server text leaking into the
        // detail in either row.
        EXPECT_FALSE(page.body()->errorDetail().contains(QStringLiteral("permission")));
    }
}

} // namespace
