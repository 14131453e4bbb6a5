#include "app_scaffold_model.h"

#include "pending_lines_provider.h"

#include "platform/state/provider_watcher.h"

namespace shell {

AppScaffoldModel::AppScaffoldModel(QObject *parent) : ScopedViewModel(parent)
{
    setRouter(appRouter());
}

AppScaffoldModel::~AppScaffoldModel() = default;

void AppScaffoldModel::setRouter(AppRouter &router)
{
    disconnect(m_routerConnection);
    m_router = &router;
    m_routerConnection = connect(m_router, &AppRouter::locationChanged, this, &AppScaffoldModel::locationChanged);
    emit locationChanged();
}

AppScaffoldModel::Page AppScaffoldModel::page() const
{
    switch (m_router->current().route) {
    case AppRoute::reservations:
        return Reservations;
    case AppRoute::tables:
        return Tables;
    case AppRoute::takeaway:
        return Takeaway;
    case AppRoute::delivery:
        return Delivery;
    case AppRoute::orders:
        return Orders;
    case AppRoute::settings:
        return Settings;
    case AppRoute::unknown:
        break;
    }
    return NotFound;
}

void AppScaffoldModel::selectTab(int index)
{
    const QString location = AppRouter::locationForTab(index);
    if (!location.isEmpty())
        m_router->go(location);
}

void AppScaffoldModel::scopeAttached()
{
    m_pendingWatcher = std::make_unique<state::ProviderWatcher>(*container(), hasPendingRoomLinesProvider);
    connect(m_pendingWatcher.get(), &state::ProviderWatcher::changed, this, &AppScaffoldModel::readPendingDot);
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
