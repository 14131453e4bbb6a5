/*
 * Runs the timed and state-driven chores behind the routed application. Attaching the scope builds
 * the screen keeper and fetches the timer factory; only after that can firstFrameShown arm its two
 * one-shot timers. One timer leads to a watch on the printer answer, the other to a coroutine that
 * registers for push with the identifiers held at that moment.
 */
#include "lifecycle_bootstrap_model.h"

#include "print_queue_hooks.h"

#include "core/notifications/notification_providers.h"
#include "core/session/session_providers.h"
#include "core/widgets/navigation/app_router.h"
#include "platform/keepawake/keep_awake_provider.h"

#include <QGuiApplication>
#include <QPointer>

namespace gates {

LifecycleBootstrapModel::LifecycleBootstrapModel(QObject *parent) : view_model::ScopedViewModel(parent) {}

LifecycleBootstrapModel::~LifecycleBootstrapModel()
{
    // Both callbacks capture this, so neither timer may outlive the model.
    m_printQueueTimer.cancel();
    m_pushTimer.cancel();
}

void LifecycleBootstrapModel::scopeAttached()
{
    // A second attach keeps the existing keeper and the state it has recorded.
    if (!m_screen)
        m_screen = std::make_unique<ScreenKeepAwake>(container()->read(keepawake::keepAwakeProvider));
    m_timers = container()->read(core::timerFactoryProvider);
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::applicationStateChanged, this,
                &LifecycleBootstrapModel::handleApplicationState);
    // applicationStateChanged reports changes only, so the starting state is set by hand as
    // foreground.
    m_screen->set(true);
}

void LifecycleBootstrapModel::setRestaurantId(const QString &restaurantId)
{
    if (restaurantId == m_restaurantId)
        return;
    m_restaurantId = restaurantId;
    emit sessionChanged();
}

void LifecycleBootstrapModel::setUserId(const QString &userId)
{
    if (userId == m_userId)
        return;
    m_userId = userId;
    emit sessionChanged();
}

void LifecycleBootstrapModel::firstFrameShown()
{
    // A call made before the scope is attached leaves the flag clear, so a later call can still
    // schedule.
    if (m_bootstrapScheduled || !m_timers)
        return;
    m_bootstrapScheduled = true;
    m_printQueueTimer = m_timers->singleShot(printQueueDelay, [this] { bootstrapPrintQueue(); });
    m_pushTimer = m_timers->singleShot(pushDelay, [this] { initializePush(); });
}

void LifecycleBootstrapModel::handleApplicationState(Qt::ApplicationState state)
{
    if (m_screen)
        m_screen->set(state == Qt::ApplicationActive);
}

void LifecycleBootstrapModel::bootstrapPrintQueue()
{
    if (!container())
        return;
    // Kept while the bootstrap lives: the printer settings refresh the answer after a
    // save, so a role made usable later starts the queue then.
    m_printQueueWatch = container()->listen(
        printerJobQueueShouldBootstrapProvider,
        [this](const state::AsyncValue<bool> &shouldStart) {
            // A loading or failed answer has no value and starts nothing; the watch stays for the
            // next one.
            if (shouldStart.hasValue() && shouldStart.value())
                startPrintQueue();
        },
        true);
}

void LifecycleBootstrapModel::startPrintQueue()
{
    try {
        // The read is made for its effect; its value is dropped.
        if (container())
            container()->read(printerJobQueueBootstrapProvider);
    } catch (...) {
        // Printing reports its own problems; the bootstrap has nothing to show.
    }
}

QCoro::Task<void> LifecycleBootstrapModel::initializePush()
{
    if (m_pushInitialized || !container())
        co_return;
    // The model can be destroyed while the coroutine waits, so members are touched afterwards only
    // through this guard.
    const QPointer<LifecycleBootstrapModel> self(this);
    try {
        auto &providers = *container();
        auto service = std::make_shared<notifications::PushNotificationService>(
            providers.read(notifications::pushMessagingProvider), providers.read(core::documentStoreProvider),
            [](const QString &location) { navigation::appRouter().go(location); });
        // The coroutine's own shared pointer keeps the service alive during the wait.
        co_await service->initialize(m_restaurantId, m_userId);
        if (self) {
            // Set only after success, so a failed registration leaves pushInitialized false.
            m_pushInitialized = true;
            m_push = service;
        }
    } catch (...) {
        // No retry: push is a convenience.
    }
}

} // namespace gates
