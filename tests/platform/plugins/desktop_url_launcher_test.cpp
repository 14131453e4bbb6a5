#include "platform/plugins/desktop/desktop_url_launcher_plugin.h"

#include "support/run_task.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The desktop's opener, played by small shell scripts: its exit says whether a viewer took
// the file, and one still running when the grace time ends has taken it.
TEST(DesktopUrlLauncher, AFileCountsAsOpenedOnlyWhenTheOpenerSaysSo)
{
    QTemporaryDir scripts;
    const auto script = [&scripts](const QString &name, const QByteArray &body) {
        QFile file(scripts.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return file.fileName();
    };
    const struct {
        QString opener;
        bool opened;
    } cases[] = {
        {script("viewer_found", "exit 0"), true},
        {script("no_viewer", "echo \"no method available for opening '$1'\" >&2; exit 3"), false},
        {script("viewer_stays_open", "sleep 5"), true},
        {scripts.filePath("missing_opener"), false},
    };
    for (const auto &each : cases) {
        plugins::DesktopUrlLauncherPlugin launcher(each.opener, 1500ms);
        EXPECT_EQ(testsupport::runTask(launcher.openFile(QStringLiteral("/tmp/devis.pdf"))), each.opened)
            << each.opener.toStdString();
    }
}

} // namespace
