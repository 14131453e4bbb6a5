/*
 * Puts the text on the system clipboard and ignores the subject, reporting Failed only when Qt
 * gives no clipboard object.
 */
#include "platform/plugins/desktop/clipboard_share_plugin.h"

#include <QClipboard>
#include <QGuiApplication>

namespace plugins {

ShareOutcome ClipboardSharePlugin::shareText(const QString &text, const QString &)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return ShareOutcome::Failed;
    clipboard->setText(text);
    return ShareOutcome::CopiedToClipboard;
}

} // namespace plugins
