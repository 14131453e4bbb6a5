#include "app/sound/plugin_alert_feedback.h"

#include <QDebug>

namespace app {

bool PluginAlertFeedback::played()
{
    if (!m_tried) {
        m_tried = true;
        // Never unloaded: the audio layer keeps threads of its own.
        m_library.setLoadHints(QLibrary::PreventUnloadHint);
        m_play = reinterpret_cast<bool (*)()>(m_library.resolve("orvanel_play_click"));
        if (!m_play)
            qWarning().noquote() << "Alert sound plug-in not loaded, alerts stay silent:" << m_library.errorString();
    }
    return m_play && m_play();
}

} // namespace app
