/*
 * Connects the QML tab shell to the router in both directions. Page, tab and order parameters are
 * computed from the router's current location at each read, and locationChanged tells QML to read
 * them again; selectTab() sends the router elsewhere. The pending dot is instead a cached copy of
 * a provider's value, followed only once a scope is attached.
 */
#include "app_scaffold_model.h"

#include "pending_lines_provider.h"

#include "platform/state/provider_watcher.h"

#include <QUrl>
#include <QUrlQuery>

namespace shell {

AppScaffoldModel::AppScaffoldModel(QObject *parent) : ScopedViewModel(parent)
{
    setRouter(navigation::appRouter());
}

AppScaffoldModel::~AppScaffoldModel() = default;

void AppScaffoldModel::setRouter(navigation::AppRouter &router)
{
    // Without this, a replaced router would go on signalling through this model.
    disconnect(m_routerConnection);
    m_router = &router;
    m_routerConnection =
        connect(m_router, &navigation::AppRouter::locationChanged, this, &AppScaffoldModel::locationChanged);
    // The new router may already stand at another location, so bindings must be read again.
    emit locationChanged();
}

QString AppScaffoldModel::orderTableId() const
{
    if (m_router->current().route != navigation::AppRoute::orders)
        return {};
    // "/orders?tableId=a%20b" gives "a b"; without the key the result is empty.
    return QUrlQuery(QUrl(m_router->location(), QUrl::TolerantMode)).queryItemValue(QStringLiteral("tableId"),
                                                                                    QUrl::FullyDecoded);
}

AppScaffoldModel::Page AppScaffoldModel::page() const
{
    switch (m_router->current().route) {
    case navigation::AppRoute::reservations:
        return Reservations;
    case navigation::AppRoute::tables:
        return Tables;
    case navigation::AppRoute::takeaway:
        return Takeaway;
    case navigation::AppRoute::delivery:
        return Delivery;
    case navigation::AppRoute::orders:
        return Orders;
    case navigation::AppRoute::settings:
        return Settings;
    case navigation::AppRoute::unknown:
        break;
    }
    return NotFound;
}

void AppScaffoldModel::selectTab(int index)
{
    // An index without a location is ignored.
    const QString location = navigation::AppRouter::locationForTab(index);
    if (!location.isEmpty())
        m_router->go(location);
}

void AppScaffoldModel::scopeAttached()
{
    m_pendingWatcher = std::make_unique<state::ProviderWatcher>(*container(), hasPendingRoomLinesProvider);
    connect(m_pendingWatcher.get(), &state::ProviderWatcher::changed, this, &AppScaffoldModel::readPendingDot);
    // The watcher reports later changes; the present value has to be fetched once.
    readPendingDot();
}

void AppScaffoldModel::readPendingDot()
{
    const bool show = container() && container()->read(hasPendingRoomLinesProvider);
    if (show == m_showPendingDot)
        return;
    m_showPendingDot = show;
    emit showPendingDotChanged();
}

} // namespace shell
