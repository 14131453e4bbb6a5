/*
 * Writes text to the application's clipboard and offers that writer through a provider, so callers
 * depend only on the Clipboard interface.
 */
#include "clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace users {

void SystemClipboard::setText(const QString &text)
{
    if (auto *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

const state::Provider<std::shared_ptr<Clipboard>> clipboardProvider(
    QStringLiteral("clipboardProvider"), [](state::Ref &) { return std::shared_ptr<Clipboard>(std::make_shared<SystemClipboard>()); });

} // namespace users
