#pragma once

#include "page_model_base.h"

#include "core/session/app_session_service.h"
#include "platform/state/provider_watcher.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <memory>

namespace auth {

// Creating a restaurant, asking to join one and activating an attached one, for a signed-in
// user without an active restaurant. Success changes the session; the root view then
// replaces the page.
class RestaurantOnboardingModel : public PageModelBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool creating READ creating NOTIFY flagsChanged)
    Q_PROPERTY(bool joining READ joining NOTIFY flagsChanged)
    Q_PROPERTY(bool scanning READ scanning NOTIFY flagsChanged)
    Q_PROPERTY(bool activating READ activating NOTIFY flagsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY flagsChanged)
    Q_PROPERTY(QStringList restaurantIds READ restaurantIds NOTIFY restaurantIdsChanged)
    Q_PROPERTY(QString createButtonText READ createButtonText NOTIFY flagsChanged)
    Q_PROPERTY(QString joinButtonText READ joinButtonText NOTIFY flagsChanged)
    Q_PROPERTY(QString scanButtonText READ scanButtonText NOTIFY flagsChanged)
    Q_PROPERTY(bool qrScanning READ qrScanning CONSTANT)
    Q_PROPERTY(QString activateButtonText READ activateButtonText NOTIFY flagsChanged)

public:
    using PageModelBase::PageModelBase;

    bool creating() const { return m_creating; }
    bool joining() const { return m_joining; }
    bool scanning() const { return m_scanning; }
    bool activating() const { return m_activating; }
    bool busy() const { return m_creating || m_joining || m_scanning || m_activating; }
    // The build's QR-scanning switch: off in the Windows build, which has no scan action.
    static bool qrScanning();
    // The session's restaurant ids; empty while the session has no value.
    QStringList restaurantIds() const;
    QString createButtonText() const;
    QString joinButtonText() const;
    QString scanButtonText() const;
    QString activateButtonText() const;

    // Called once the creation dialog is confirmed; the texts are passed as typed.
    Q_INVOKABLE void createRestaurant(const QString &name, const QString &currency, const QString &timezone,
                                      const QString &address, const QString &phone);
    // A scanned or typed join input.
    Q_INVOKABLE void requestJoinRestaurantWithInput(const QString &input);
    // Before the scanner page opens; false (and nothing changes) while the page is busy.
    Q_INVOKABLE bool beginScan();
    // The scanner page closed with this text, empty for no result: a code is sent at once.
    Q_INVOKABLE void finishScan(const QString &result);
    // Called once the selection dialog is confirmed.
    Q_INVOKABLE void selectExistingRestaurant(const QString &restaurantId);

signals:
    void flagsChanged();
    void restaurantIdsChanged();

protected:
    void scopeAttached() override;

private:
    enum class Flag { creating, joining, scanning, activating };

    void setFlag(Flag flag, bool on);
    std::shared_ptr<core::AppSessionService> service() const;
    QCoro::Task<void> runCreate(std::shared_ptr<core::AppSessionService> service, core::RestaurantCreation restaurant);
    QCoro::Task<void> runJoin(std::shared_ptr<core::AppSessionService> service, QString joinInput);
    QCoro::Task<void> runActivate(std::shared_ptr<core::AppSessionService> service, QString restaurantId);

    bool m_creating = false;
    bool m_joining = false;
    bool m_scanning = false;
    bool m_activating = false;
    std::unique_ptr<state::ProviderWatcher> m_sessionWatcher;
};

} // namespace auth
