/*
 * Checks how location texts are read: AppLocation::parse gives a route and an optional reservation
 * id, AppRouter picks the opening location, and indexFromLocation gives a tab. Each test walks a
 * table of inputs and expected results. The readings differ in strictness: parse needs a whole
 * known path, while the tab index looks at how the text begins, so /settingsanything still has a
 * tab.
 */
#include "core/widgets/navigation/app_router.h"

#include <gtest/gtest.h>

namespace {

using navigation::AppLocation;
using navigation::AppRoute;
using navigation::AppRouter;

// reservationId is nullopt both when the location has none and when its route does not take one,
// as with /tables.
struct ParseCase {
    const char *location;
    AppRoute route;
    std::optional<QString> reservationId;
};

TEST(AppRouterTest, LocationsReadIntoTheirRouteAndReservationId)
{
    // The query is split before it is decoded: in a%20b%26c the encoded & does not end the value,
    // which reads "a b&c".
    const ParseCase cases[] = {
        {"/reservations?reservationId=r-42", AppRoute::reservations, QStringLiteral("r-42")},
        {"/reservations?reservationId=a%20b%26c", AppRoute::reservations, QStringLiteral("a b&c")},
        {"/reservations", AppRoute::reservations, std::nullopt},
        {"/tables", AppRoute::tables, std::nullopt},
        {"/takeaway", AppRoute::takeaway, std::nullopt},
        {"/delivery", AppRoute::delivery, std::nullopt},
        {"/orders", AppRoute::orders, std::nullopt},
        {"/settings", AppRoute::settings, std::nullopt},
        {"/tables?reservationId=r-1", AppRoute::tables, std::nullopt},
        {"/settings/printers", AppRoute::unknown, std::nullopt},
        {"/nowhere", AppRoute::unknown, std::nullopt},
    };
    for (const auto &c : cases) {
        const auto parsed = AppLocation::parse(QString::fromLatin1(c.location));
        EXPECT_EQ(parsed.route, c.route) << c.location;
        EXPECT_EQ(parsed.reservationId, c.reservationId) << c.location;
    }
}

TEST(AppRouterTest, OpensOnReservationsUnlessThePlatformNamesAnotherRoute)
{
    // An empty path and a bare / both lead to reservations, and a query is carried over, so an id
    // given at start is not lost.
    const std::pair<const char *, const char *> cases[] = {
        {"/", "/reservations"},
        {"", "/reservations"},
        {"/?reservationId=r-7", "/reservations?reservationId=r-7"},
        {"?reservationId=r-7", "/reservations?reservationId=r-7"},
        {"/orders", "/orders"},
        {"/reservations?reservationId=r-8", "/reservations?reservationId=r-8"},
    };
    for (const auto &[platformRoute, expected] : cases) {
        EXPECT_EQ(AppRouter::initialLocation(QString::fromLatin1(platformRoute)), QString::fromLatin1(expected))
            << platformRoute;
        // The constructor must apply the same rule as the static function, so a new router already
        // stands at the expected location.
        EXPECT_EQ(AppRouter(QString::fromLatin1(platformRoute)).location(), QString::fromLatin1(expected));
    }
}

TEST(AppRouterTest, TabIndexIsTheFirstPrefixTheLocationBeginsWith)
{
    // /orders and /settings share tab 4. A text that fits no prefix gives 0, as does "settings"
    // without its slash.
    const std::pair<const char *, int> cases[] = {
        {"/reservations?reservationId=x", 0},
        {"/tables", 1},
        {"/takeaway", 2},
        {"/delivery", 3},
        {"/orders", 4},
        {"/settings", 4},
        {"/settingsanything", 4},
        {"/tablesque", 1},
        {"/unknown", 0},
        {"", 0},
        {"settings", 0},
    };
    for (const auto &[location, index] : cases)
        EXPECT_EQ(AppRouter::indexFromLocation(QString::fromLatin1(location)), index) << location;
}

} // namespace
