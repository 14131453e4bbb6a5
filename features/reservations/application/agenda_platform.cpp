/*
 * Default values of three hooks that the application can bind to the platform, so the agenda can
 * be built when nothing is bound.
 */
#include "agenda_platform.h"

namespace reservations {

const state::Provider<plugins::SharePlugin *> reservationsSharePluginProvider(
    QStringLiteral("reservationsSharePluginProvider"), [](state::Ref &) -> plugins::SharePlugin * { return nullptr; });

const state::Provider<std::shared_ptr<AlertFeedback>> alertFeedbackProvider(
    QStringLiteral("alertFeedbackProvider"),
    [](state::Ref &) -> std::shared_ptr<AlertFeedback> { return std::make_shared<SilentAlertFeedback>(); });

// Calling an empty std::function throws std::bad_function_call, so a reader tests it first.
const state::Provider<CopyToClipboard> reservationsClipboardProvider(QStringLiteral("reservationsClipboardProvider"),
                                                                    [](state::Ref &) { return CopyToClipboard(); });

} // namespace reservations
