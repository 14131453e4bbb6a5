#pragma once

#include "core/widgets/navigation/app_router.h"
#include "core/widgets/view_model/scoped_view_model.h"

#include <QPointer>
#include "platform/state/provider_watcher.h"

#include <QtQml/qqmlregistration.h>

#include <memory>

namespace shell {

// The tab shell: which tab the router's location selects, which page it shows, and the
// pending-lines dot of "Salle".
class AppScaffoldModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY locationChanged)
    Q_PROPERTY(Page page READ page NOTIFY locationChanged)
    Q_PROPERTY(QString reservationId READ reservationId NOTIFY locationChanged)
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    // "/orders?tableId=..." opens that session's order page.
    Q_PROPERTY(QString orderTableId READ orderTableId NOTIFY locationChanged)
    Q_PROPERTY(bool showPendingDot READ showPendingDot NOTIFY showPendingDotChanged)

public:
    enum Page { Reservations, Tables, Takeaway, Delivery, Orders, Settings, NotFound };
    Q_ENUM(Page)

    // The process's router unless another is given (tests).
    explicit AppScaffoldModel(QObject *parent = nullptr);
    ~AppScaffoldModel() override;
    void setRouter(navigation::AppRouter &router);

    int currentIndex() const { return navigation::AppRouter::indexFromLocation(m_router->location()); }
    Page page() const;
    QString reservationId() const { return m_router->current().reservationId.value_or(QString()); }
    QString location() const { return m_router->location(); }
    QString orderTableId() const;
    bool showPendingDot() const { return m_showPendingDot; }

    // Goes to the tab's location, replacing the current one.
    Q_INVOKABLE void selectTab(int index);

signals:
    void locationChanged();
    void showPendingDotChanged();

protected:
    void scopeAttached() override;

private:
    void readPendingDot();

    QPointer<navigation::AppRouter> m_router;
    QMetaObject::Connection m_routerConnection;
    std::unique_ptr<state::ProviderWatcher> m_pendingWatcher;
    bool m_showPendingDot = false;
};

} // namespace shell
