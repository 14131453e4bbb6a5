#pragma once

#include "screen_keep_awake.h"

#include "core/notifications/push_notification_service.h"
#include "core/time/timer_factory.h"
#include "core/widgets/view_model/scoped_view_model.h"
#include "platform/state/subscription.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

namespace gates {

// Background work of the routed application: the screen stays on while the application is
// in the foreground; 1.2 s after the first frame the print-job queue starts when printers
// are configured (or as soon as a role becomes usable later), and after 4.5 s the device registers for push notifications. Every
// failure is swallowed and nothing is retried.
class LifecycleBootstrapModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString restaurantId READ restaurantId WRITE setRestaurantId NOTIFY sessionChanged)
    Q_PROPERTY(QString userId READ userId WRITE setUserId NOTIFY sessionChanged)

public:
    static constexpr std::chrono::milliseconds printQueueDelay{1200};
    static constexpr std::chrono::milliseconds pushDelay{4500};

    explicit LifecycleBootstrapModel(QObject *parent = nullptr);
    ~LifecycleBootstrapModel() override;

    QString restaurantId() const { return m_restaurantId; }
    void setRestaurantId(const QString &restaurantId);
    QString userId() const { return m_userId; }
    void setUserId(const QString &userId);

    // Schedules the print-queue start and the push registration, once.
    Q_INVOKABLE void firstFrameShown();
    // Active keeps the screen on; every other state lets it go.
    void handleApplicationState(Qt::ApplicationState state);

    bool keepAwakeApplied() const { return m_screen && m_screen->applied(); }
    bool pushInitialized() const { return m_pushInitialized; }

signals:
    void sessionChanged();

protected:
    void scopeAttached() override;

private:
    void bootstrapPrintQueue();
    void startPrintQueue();
    QCoro::Task<void> initializePush();

    std::unique_ptr<ScreenKeepAwake> m_screen;
    std::shared_ptr<core::TimerFactory> m_timers;
    QString m_restaurantId;
    QString m_userId;
    bool m_bootstrapScheduled = false;
    bool m_pushInitialized = false;
    // Keeps the token-refresh subscription while the bootstrap lives.
    std::shared_ptr<notifications::PushNotificationService> m_push;
    core::Timer m_printQueueTimer;
    state::Subscription m_printQueueWatch;
    core::Timer m_pushTimer;
};

} // namespace gates
