#include "platform/plugins/desktop/desktop_url_launcher_plugin.h"

#include <QCoro/QCoroSignal>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QProcess>

namespace plugins {

DesktopUrlLauncherPlugin::DesktopUrlLauncherPlugin(QString opener, std::chrono::milliseconds grace)
    : m_opener(std::move(opener)), m_grace(grace)
{
}

bool DesktopUrlLauncherPlugin::launchUrl(const QUrl &url)
{
    return url.isValid() && QDesktopServices::openUrl(url);
}

QCoro::Task<bool> DesktopUrlLauncherPlugin::openFile(QString path)
{
    // QDesktopServices only says that the opener started: the opener's own exit says whether
    // a viewer took the file (it fails when the machine has none). A viewer still open when
    // the grace time ends counts as opened; the process is freed when it ends.
    auto *process = new QProcess();
    const QDeadlineTimer deadline(m_grace);
    process->start(m_opener, {path});
    while (process->state() != QProcess::NotRunning) {
        if (deadline.hasExpired()) {
            QObject::connect(process, &QProcess::stateChanged, process, [process](QProcess::ProcessState state) {
                if (state == QProcess::NotRunning)
                    process->deleteLater();
            });
            co_return true;
        }
        // The wait's own slot is queued on the process: the process lives until it ran.
        auto changed = qCoro(process, &QProcess::stateChanged, std::chrono::milliseconds(deadline.remainingTime()));
        co_await changed;
    }
    const bool opened = process->error() == QProcess::UnknownError && process->exitStatus() == QProcess::NormalExit
        && process->exitCode() == 0;
    process->deleteLater();
    co_return opened;
}

} // namespace plugins
