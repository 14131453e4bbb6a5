#include "host/core/engine_project.h"
#include "host/qt/host_config.h"
#include "host/qt/password_reset_command.h"
#include "host/qt/plugin_setup.h"
#include "host/qt/qt_host.h"
#include "host/qt/qt_view_controller.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>

#include <cstdio>
#include <cstring>

namespace {

void printLine(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

host::EngineProject projectOfThisProgram(const QStringList &arguments)
{
    // Beside the executable, wherever the program was started from.
    host::EngineProject project =
        host::engineProjectBeside(QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString());
    for (const QString &argument : arguments.mid(1))
        project.entryPointArguments.push_back(argument.toStdString());
    return project;
}

} // namespace

int main(int argc, char **argv)
{
#ifdef Q_OS_LINUX
    // Without TZ the C library looks at /etc/localtime again on every local-time conversion,
    // one system call per date read or shown: 10,000 closed tickets make 30,000. The zone is
    // read once, as the machine has it at start.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
#endif
    // The owner's command on a machine without a display: no window, no engine.
    if (argc >= 2 && std::strcmp(argv[1], host::passwordResetOption) == 0) {
        QCoreApplication command(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("orvanel_pos"));
        const host::HostConfig config = host::readHostConfig(
            QProcessEnvironment::systemEnvironment(), QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        QTextStream out(stderr);
        return host::runPasswordResetCommand(command.arguments().mid(1), config, &host::readPasswordFromTerminal, out);
    }
    QGuiApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvanel_pos"));

    const QString appDataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const host::HostConfig config = host::readHostConfig(QProcessEnvironment::systemEnvironment(), appDataDir);
    host::NativePlugins plugins;
    try {
        plugins = host::nativePluginsFor(config);
    } catch (const host::HostConfigError &error) {
        printLine(error.message());
        return host::exitCodeWhenOpenFails;
    }
    printLine(QStringLiteral("Donnees locales: ") + QDir::toNativeSeparators(config.dataDir));

    host::QtEngineLibrary engineLibrary;
    host::QtHost host(engineLibrary, projectOfThisProgram(application.arguments()), std::move(plugins));
    return host.run();
}
