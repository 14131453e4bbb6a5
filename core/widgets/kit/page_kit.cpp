/*
 * Gives pages their snack bar messenger and opens settings pages through the root navigator. The
 * messenger is made by a provider and found from QML through a ProviderScope object.
 */
#include "page_kit.h"

#include "core/session/session_providers.h"
#include "core/widgets/navigation/navigator_key.h"
#include "core/widgets/view_model/provider_scope.h"

#include <QQmlEngine>

namespace kit {

const state::Provider<std::shared_ptr<SnackBarMessenger>> snackBarMessengerProvider(
    QStringLiteral("snackBarMessengerProvider"), [](state::Ref &ref) {
        const auto timers = ref.watch(core::timerFactoryProvider);
        // The messenger's timer refers to the factory: keep the factory as long as the messenger.
        auto *messenger = new SnackBarMessenger(*timers);
        // The deleter holds the factory pointer, and its captures are released only after its body
        // has deleted the messenger.
        return std::shared_ptr<SnackBarMessenger>(messenger, [timers](SnackBarMessenger *m) { delete m; });
    });

void showSettingsActionResult(const QPointer<QObject> &context, SnackBarMessenger &messenger,
                              const core::SettingsActionResult &result)
{
    // The QPointer turns null when its object is destroyed, so a result that arrives after that is
    // dropped.
    if (!context)
        return;
    messenger.show(result.message);
}

void showSettingsActionResultWithMessenger(SnackBarMessenger &messenger, const core::SettingsActionResult &result)
{
    messenger.show(result.message);
}

void pushSettingsPage(const QVariant &page, const QVariantMap &properties)
{
    navigation::appRootNavigatorKey().push(page, properties);
}

SnackBarMessenger *messengerOf(QObject *scope)
{
    auto *providers = qobject_cast<view_model::ProviderScope *>(scope);
    // Also taken for a null scope, since qobject_cast passes null through.
    if (!providers)
        return nullptr;
    auto *messenger = providers->container().read(snackBarMessengerProvider).get();
    // The shared pointer owns the messenger. Without this, QML could take ownership of a
    // parentless object returned from an invokable method and delete it a second time.
    QQmlEngine::setObjectOwnership(messenger, QQmlEngine::CppOwnership);
    return messenger;
}

SnackBarMessenger *PageKit::messenger(QObject *scope) const
{
    return messengerOf(scope);
}

void PageKit::pushSettingsPage(const QVariant &page, const QVariantMap &properties) const
{
    // The kit:: prefix selects the free function; the bare name would find this method and recurse
    // without end.
    kit::pushSettingsPage(page, properties);
}

} // namespace kit
