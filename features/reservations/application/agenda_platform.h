#pragma once

#include "platform/plugins/share_plugin.h"
#include "platform/state/provider.h"

#include <QString>

#include <functional>
#include <memory>

namespace reservations {

// The click sound and the haptic impact of an in-app alert. A desktop has neither: its
// implementation does nothing.
class AlertFeedback {
public:
    virtual ~AlertFeedback() = default;
    virtual void playClickSound() = 0;
    virtual void mediumImpact() = 0;
};

class SilentAlertFeedback final : public AlertFeedback {
public:
    void playClickSound() override {}
    void mediumImpact() override {}
};

// The platform's facilities the agenda uses, bound by the application; none by default
// (the share then falls back to the clipboard). Links go through core::urlLauncherProvider.
extern const state::Provider<plugins::SharePlugin *> reservationsSharePluginProvider;
extern const state::Provider<std::shared_ptr<AlertFeedback>> alertFeedbackProvider;
// Copies a text; empty: the screens use the system clipboard.
using CopyToClipboard = std::function<void(const QString &)>;
extern const state::Provider<CopyToClipboard> reservationsClipboardProvider;

} // namespace reservations
