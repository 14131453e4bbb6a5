#pragma once

#include "core/actions/settings_action_result.h"
#include "snack_bar_messenger.h"

#include "platform/state/provider.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQmlEngine;
class QJSEngine;

namespace kit {

// The messenger of the application's screens.
extern const state::Provider<std::shared_ptr<SnackBarMessenger>> snackBarMessengerProvider;

// Shows the result's message while the view that asked for it (context) still exists.
void showSettingsActionResult(const QPointer<QObject> &context, SnackBarMessenger &messenger,
                              const core::SettingsActionResult &result);
// For a messenger obtained before an asynchronous wait whose view may have closed since.
void showSettingsActionResultWithMessenger(SnackBarMessenger &messenger, const core::SettingsActionResult &result);

// Opens a page full screen on the root navigator, above the tab shell. page: a Component or
// the URL of a QML file.
void pushSettingsPage(const QVariant &page, const QVariantMap &properties = {});

// What the kit's QML needs from C++.
class PageKit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // scope: the ProviderScope of the screens.
    Q_INVOKABLE kit::SnackBarMessenger *messenger(QObject *scope) const;
    Q_INVOKABLE void pushSettingsPage(const QVariant &page, const QVariantMap &properties = {}) const;
};

// The messenger of a ProviderScope, or null when the object is none.
SnackBarMessenger *messengerOf(QObject *scope);

} // namespace kit
