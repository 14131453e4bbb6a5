/*
 * Reads locations into routes, maps them to tabs and holds the current one. The constructor passes
 * the platform's route through initialLocation and then parse; later changes come through go,
 * which parses again and signals. Three constant tables drive this: exact paths for routes,
 * prefixes for tabs, and one home location for each tab.
 */
#include "app_router.h"

#include <QUrl>
#include <QUrlQuery>

#include <array>
#include <utility>

namespace navigation {
namespace {

struct RoutePath {
    const char *path;
    AppRoute route;
};

constexpr std::array<RoutePath, 6> routes{{
    {"/reservations", AppRoute::reservations},
    {"/tables", AppRoute::tables},
    {"/takeaway", AppRoute::takeaway},
    {"/delivery", AppRoute::delivery},
    {"/orders", AppRoute::orders},
    {"/settings", AppRoute::settings},
}};

// Orders has no tab of its own and shares index 4 with settings, so "/orders" selects tab 4 while
// locationForTab(4) leads to "/settings".
constexpr std::array<std::pair<const char *, int>, 6> tabPrefixes{{
    {"/reservations", 0},
    {"/tables", 1},
    {"/takeaway", 2},
    {"/delivery", 3},
    {"/orders", 4},
    {"/settings", 4},
}};

constexpr std::array<const char *, 5> tabLocations{"/reservations", "/tables", "/takeaway", "/delivery",
                                                   "/settings"};

} // namespace

AppLocation AppLocation::parse(const QString &location)
{
    AppLocation parsed;
    parsed.location = location;
    const QUrl url(location, QUrl::TolerantMode);
    const QString path = url.path();
    // The query is not part of the path, so "/tables?x=1" still matches "/tables"; a path outside
    // the table leaves the route unknown.
    for (const auto &candidate : routes) {
        if (path == QLatin1String(candidate.path)) {
            parsed.route = candidate.route;
            break;
        }
    }
    if (parsed.route == AppRoute::reservations) {
        const QUrlQuery query(url);
        const QString key = QStringLiteral("reservationId");
        if (query.hasQueryItem(key))
            parsed.reservationId = query.queryItemValue(key, QUrl::FullyDecoded);
    }
    return parsed;
}

AppRouter::AppRouter(const QString &platformInitialRoute, QObject *parent)
    : QObject(parent), m_current(AppLocation::parse(initialLocation(platformInitialRoute)))
{
}

void AppRouter::go(const QString &location)
{
    // Going to the location already shown emits nothing, which keeps listeners from reloading the
    // same screen.
    if (location == m_current.location)
        return;
    m_current = AppLocation::parse(location);
    emit locationChanged();
}

QString AppRouter::initialLocation(const QString &platformInitialRoute)
{
    const QUrl url(platformInitialRoute, QUrl::TolerantMode);
    const QString path = url.path();
    if (!path.isEmpty() && path != QLatin1String("/"))
        return platformInitialRoute;
    QString location = QStringLiteral("/reservations");
    // The query stays encoded here because parse decodes it later: "/?reservationId=7" becomes
    // "/reservations?reservationId=7", and parse reads "7".
    if (url.hasQuery())
        location += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    return location;
}

int AppRouter::indexFromLocation(const QString &location)
{
    for (const auto &[prefix, index] : tabPrefixes) {
        if (location.startsWith(QLatin1String(prefix)))
            return index;
    }
    return 0;
}

QString AppRouter::locationForTab(int index)
{
    // An index outside 0 to 4 gives an empty string instead of reading past the table.
    if (index < 0 || index >= int(tabLocations.size()))
        return {};
    return QLatin1String(tabLocations[std::size_t(index)]);
}

AppRouter &appRouter()
{
    static auto *router = new AppRouter();
    return *router;
}

} // namespace navigation
