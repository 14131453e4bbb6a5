/*
 * Brings the application up inside the host's window. start() installs the error hooks, loads the
 * start-up view and arranges for the StartupSequence to run. When the sequence reports completion,
 * createProviderContainer() builds the provider container, binds the host's plug-ins and the links
 * between features to it, begins restoring the kept sign-in and hands a ProviderScope to the root
 * QML item. Both halves share m_services: the steps are made with it and the container takes its
 * key-value store from it, so the container must not be built before completion.
 */
#include "app/app_frame.h"

#include "app/app_setup.h"
#include "app/sound/plugin_alert_feedback.h"
#include "app/startup/login_frame_probe.h"
#include "core/device/device_providers.h"
#include "core/session/session_providers.h"
#include "core/time/timer_factory.h"
#include "core/widgets/view_model/provider_scope.h"
#include "features/catalog/application/catalog_printers.h"
#include "features/orders/application/quote_creation_entry.h"
#include "features/orders/application/quotes_providers.h"
#include "features/general_settings/application/release_link.h"
#include "features/ordering/presentation/order_screens.h"
#include "features/payment/application/payment_flow_entry.h"
#include "features/payment/application/payment_flow_services.h"
#include "features/printing/application/catalog_printers_binding.h"
#include "features/orders/application/manual_notes_providers.h"
#include "features/payment/application/cash_register_settings_providers.h"
#include "features/printing/application/printer_job_queue_providers.h"
#include "features/printing/application/printer_settings_providers.h"
#include "features/reservations/application/agenda_platform.h"
#include "features/reservations/application/reservations_providers.h"
#include "features/users/application/my_account_controller.h"
#include "features/workspace/application/ticket_actions.h"
#include "platform/camera/barcode_scanner_provider.h"
#include "platform/camera/plugin_scanner_factory.h"
#include "platform/auth/auth_service.h"
#include "platform/plugins/authentication_plugin.h"
#include "platform/plugins/database_plugin.h"
#include "platform/plugins/plugin_registry.h"
#include "platform/plugins/uncaught_error.h"
#include "platform/state/error_text.h"
#include "platform/state/provider_container.h"

#include <QDebug>
#include <QFileInfo>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>

#include <cstdlib>
#include <dlfcn.h>
#include <exception>

namespace app {
namespace {

constexpr std::chrono::milliseconds firstFrameWait{500};

// The camera and sound plug-ins sit beside this library.
QString pluginBesideApp(const QString &fileName)
{
    // Looking up the function's own address yields the shared library that contains it, not the
    // host executable, so the result does not depend on the working directory. With the library at
    // /opt/demo/app.so, "orvanel_camera.so" becomes /opt/demo/orvanel_camera.so.
    Dl_info info{};
    dladdr(reinterpret_cast<void *>(&pluginBesideApp), &info);
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath() + QLatin1Char('/') + fileName;
}

// A kept sign-in comes back in the background; the session follows its token change.
QCoro::Task<void> restoreKeptSignIn(std::shared_ptr<auth::AuthService> service)
{
    // Nobody awaits this task, so an exception leaving it would go unseen; it is logged here and
    // start-up goes on without a session. The service is taken by value to stay alive while the
    // coroutine is suspended.
    try {
        co_await service->restoreSession();
    } catch (const std::exception &error) {
        qWarning().noquote() << QStringLiteral("Sign-in not restored: ") + QString::fromUtf8(error.what());
    }
}

// Runs as the terminate handler, where the uncaught exception is still the current one. Such a
// handler must not return, hence the abort.
[[noreturn]] void reportAndAbort()
{
    qWarning().noquote() << QStringLiteral("Uncaught startup error: ") + state::errorText(std::current_exception());
    std::abort();
}

} // namespace

// The window is the QObject parent and so deletes the frame; the registry is only referenced.
AppFrame::AppFrame(plugins::PluginRegistry &registry, QQuickView &window)
    : QObject(&window), m_registry(registry), m_window(window),
      m_timers(std::make_unique<core::SystemTimerFactory>())
{
    m_sequence = new StartupSequence(makeStartupSteps(m_registry, m_services), *m_timers, this);
    connect(m_sequence, &StartupSequence::completed, this, &AppFrame::createProviderContainer);
}

AppFrame::~AppFrame()
{
    // The handler holds a plain pointer to m_sequence, a child of this frame. Left installed, it
    // would send a later error to a deleted object.
    plugins::setUncaughtErrorHandler({});
}

bool AppFrame::start()
{
    // The hooks go in before any loading, so that errors raised while the view is built already
    // reach them.
    installErrorHooks();
    LoginFrameProbe::installIfAsked(m_window);
    orvanel_app_setup(m_window.engine());
    // Initial properties are applied while the root object is created, so they must be set before
    // setSource().
    m_window.setInitialProperties({{QStringLiteral("sequence"), QVariant::fromValue(m_sequence)}});
    m_window.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Orvanel/Startup/StartupView.qml")));
    // A qrc source loads synchronously, so the status can be judged right away. On false the
    // caller deletes the frame.
    if (m_window.status() != QQuickView::Ready) {
        for (const auto &error : m_window.errors())
            qWarning().noquote() << error.toString();
        return false;
    }
    // The steps may hold the UI thread for a moment (opening the database file), so
    // they start once the loading screen is on screen; the timer covers a window
    // that is not drawn (minimised at start).
    connect(&m_window, &QQuickWindow::frameSwapped, m_sequence, &StartupSequence::start,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    // The timer is not cancelled when a frame comes first, so StartupSequence::start must accept a
    // second call. With m_sequence as the context, the timer does nothing once the sequence is
    // gone.
    QTimer::singleShot(firstFrameWait, m_sequence, &StartupSequence::start);
    return true;
}

namespace {

// What the areas above the account page keep of the restaurant, dropped at sign-out.
void invalidateRestaurantScopedAbove(state::ProviderContainer &container)
{
    // createProviderContainer() hands this function over as signOutInvalidationsProvider. A
    // provider above the account page that keeps data of one restaurant belongs in this list, or
    // its value could survive into the next sign-in.
    container.invalidate(payment::cashRegisterSettingsStreamProvider);
    container.invalidate(orders::manualNotesDictionaryStreamProvider);
    container.invalidate(printing::printerJobQueueBootstrapProvider);
    container.invalidate(printing::printerJobQueueShouldBootstrapProvider);
    container.invalidate(printing::printerSettingsStreamProvider);
    container.invalidate(reservations::reservationSettingsStreamProvider);
    container.invalidate(reservations::reservationsStreamProvider);
}

} // namespace

// Both hooks are process-wide. The destructor clears only the first; the terminate handler uses
// nothing of the frame and may stay.
void AppFrame::installErrorHooks()
{
    // Errors of the QML engine itself are logged by the engine and never reach this handler.
    plugins::setUncaughtErrorHandler([sequence = m_sequence](const QString &text) { sequence->handleUncaughtError(text); });
    // An exception nothing caught ends the process; its text is still worth a line.
    std::set_terminate(reportAndAbort);
}

void AppFrame::createProviderContainer()
{
    // A second completion must not replace the container while the scope and the screens still
    // refer to the first.
    if (m_providers)
        return;
    // All overrides are in place before the scope reaches QML, so no screen can read a provider
    // without its platform binding.
    m_providers = std::make_unique<state::ProviderContainer>();
    // The plug-ins the host registered are the application's platform.
    const auto store = m_registry.database()->store();
    const auto authService = m_registry.authentication()->authService();
    m_providers->overrideWithValue(core::documentStoreProvider, store);
    m_providers->overrideWithValue(core::firebaseAuthProvider, authService);
    m_providers->overrideWithValue(core::keyValueStoreProvider, m_services.keyValueStore);
    m_providers->overrideWithValue(payment::sharePluginProvider, m_registry.share());
    m_providers->overrideWithValue(reservations::reservationsSharePluginProvider, m_registry.share());
    m_providers->overrideWithValue(core::urlLauncherProvider, m_registry.urlLauncher());
    m_providers->overrideWith(catalog::catalogPrintersProvider, printing::watchCatalogPrinters);
    m_providers->overrideWithValue(camera::barcodeScannerFactoryProvider,
                                   std::shared_ptr<camera::BarcodeScannerFactory>(
                                       std::make_shared<camera::PluginScannerFactory>(
                                           pluginBesideApp(QStringLiteral("orvanel_camera.so")))));
    m_providers->overrideWithValue(reservations::alertFeedbackProvider,
                                   std::shared_ptr<reservations::AlertFeedback>(std::make_shared<PluginAlertFeedback>(
                                       pluginBesideApp(QStringLiteral("orvanel_sound.so")))));
    // Payment requests a quote through this function without knowing the orders feature. The entry
    // is watched, not read once, so the function follows a change of the entry.
    m_providers->overrideWith(payment::quoteCreationRequestProvider, [](state::Ref &ref) -> payment::QuoteCreationRequest {
        return [entry = ref.watch(orders::quoteCreationEntryProvider)](const QString &tableId) {
            entry->createQuoteFromOrder(tableId);
        };
    });
    m_providers->overrideWithValue(users::signOutInvalidationsProvider,
                                   users::SignOutInvalidations(invalidateRestaurantScopedAbove));
    m_providers->overrideWithValue(workspace::orderPageOpenerProvider,
                                   [](QObject *scope, const QString &sessionId) { ordering::pushRoomOrderPage(scope, sessionId); });
    // Not awaited: the screens get their scope even if the restore is still waiting for an answer.
    restoreKeptSignIn(authService);
    // The frame owns the scope. Setting it on the root item is the last step, since this is what
    // opens the container to the screens.
    auto *scope = new view_model::ProviderScope(*m_providers, this);
    if (QQuickItem *root = m_window.rootObject())
        root->setProperty("scope", QVariant::fromValue(static_cast<QObject *>(scope)));
}

} // namespace app
