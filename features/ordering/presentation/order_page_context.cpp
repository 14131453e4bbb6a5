/*
 * Gives the parts of one order page their shared services, the newest session, the confirmation
 * dialogs and the guarded way to change an order. A change goes to the production service together
 * with a callback that asks the user about an already scheduled print, and its outcome or its
 * error is reported in a snack bar. Values needed after a suspension are copied beforehand,
 * because the page may close while a dialog or a change is pending.
 */
#include "order_page_context.h"

#include "core/session/session_providers.h"
#include "core/time/clock.h"
#include "core/widgets/kit/page_kit.h"
#include "features/orders/application/room_order_providers.h"
#include "platform/docdb/french_error_texts.h"
#include "platform/state/provider_container.h"

#include <QCoroTimer>
#include <QGuiApplication>
#include <QWindow>

namespace ordering {

OrderPageContext::OrderPageContext(OverlayChannel *overlays, Hooks hooks) : m_overlays(overlays), m_hooks(std::move(hooks))
{
}

// Without a container only the clock is set: the controller and production pointers are null and
// the message function is empty, so callers that change or print need the page's scope first.
OrderPageContext::Services OrderPageContext::services() const
{
    Services s;
    auto *providers = container();
    s.clock = providers ? providers->read(core::clockProvider) : std::make_shared<core::SystemClock>();
    if (!providers)
        return s;
    s.controller = providers->read(orders::roomOrderControllerProvider);
    s.production = providers->read(printing::orderProductionServiceProvider);
    const auto messenger = providers->read(kit::snackBarMessengerProvider);
    // Captures copies of the guard and the messenger instead of this object, so it can still be
    // called after the page has closed, when it shows nothing. Blank text is dropped as well.
    s.show = [guard = guard, messenger](const QString &text) {
        if (guard.isMounted() && !text.trimmed().isEmpty())
            messenger->show(text);
    };
    return s;
}

// Falls back in order: the controller's copy, the session shown, then an empty state.
orders::RoomTableState OrderPageContext::latestSession() const
{
    if (auto *providers = container())
        if (const auto current = providers->read(orders::roomTableProvider(tableId)))
            return *current;
    return session.value_or(orders::RoomTableState{});
}

QCoro::Task<bool> OrderPageContext::askConfirm(OrderKinds::Overlay kind, QString title, QString text)
{
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), title);
    properties.insert(QStringLiteral("text"), text);
    const auto answer = co_await m_overlays->ask(kind, properties);
    // A dismissed dialog counts as a refusal.
    co_return answer && answer->toBool();
}

QCoro::Task<bool> OrderPageContext::askYesNo(QString title, QString text)
{
    const auto kind = OrderKinds::Overlay::YesNo;
    co_return co_await askConfirm(kind, title, text);
}

// Clears the focus, then yields to the event loop three times, for at least 32 ms in all. Callers
// must check the page guard again afterwards.
QCoro::Task<void> OrderPageContext::settleAfterOverlayPop()
{
    if (auto *window = QGuiApplication::focusWindow())
        if (auto *focus = window->focusObject())
            focus->setProperty("focus", false);
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await QCoro::sleepFor(std::chrono::milliseconds(16));
    co_await QCoro::sleepFor(std::chrono::milliseconds(16));
}

QCoro::Task<bool> OrderPageContext::confirmScheduledPrintChange(bool regenerate)
{
    const QString text =
        regenerate ? QStringLiteral("Cette commande a deja une impression programmee. Si vous continuez, l ancien ticket "
                                    "programme sera remplace par un nouveau ticket avec les informations a jour.")
                   : QStringLiteral("Cette commande a une impression programmee. Si vous continuez, le ticket programme "
                                    "sera annule.");
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), QStringLiteral("Impression programmee"));
    properties.insert(QStringLiteral("text"), text);
    const auto overlayKind = OrderKinds::Overlay::ScheduledPrintChange;
    // A copy of the guard, so the answer can be judged without reading this object after the wait.
    // Agreement given once the page has closed counts as refusal.
    const auto shown = guard;
    const auto answer = co_await m_overlays->ask(overlayKind, properties);
    co_return answer && answer->toBool() && shown.isMounted();
}

// The change may never run: the result is true only when the service reports that it ran, and
// false after an exception.
QCoro::Task<bool> OrderPageContext::runWithScheduledPrintGuard(std::function<QCoro::Task<void>()> change,
                                                               bool regenerate)
{
    const auto s = services();
    // The service passes its own flag to this callback, which selects between the replacement text
    // and the cancellation text.
    const auto confirm = [this](bool again) { return confirmScheduledPrintChange(again); };
    printing::OrderProductionService::ChangeOutcome outcome;
    try {
        auto changing = s.production->applyChange(tableId, std::move(change), regenerate, confirm);
        outcome = co_await changing;
    } catch (...) {
        // A tap answered by nothing looks ignored: say why the change was not made.
        s.show(docdb::userErrorText(std::current_exception()) + QStringLiteral(" Modification non enregistree."));
        co_return false;
    }
    s.show(outcome.message);
    co_return outcome.ran;
}

} // namespace ordering
