/*
 * Starts the desktop program: it reads the configuration, fills the plug-in registry, prepares the
 * window, then loads the application library and calls its entry point with the registry and the
 * window. The window is shown and the event loop started only after that entry returns 0. A
 * failure before then ends the process with code 1.
 */
#include "app/app_entry.h"
#include "host/host_config.h"
#include "host/plugin_setup.h"
#include "platform/plugins/plugin_registry.h"

#include <QDir>
#include <QGuiApplication>
#include <QLibrary>
#include <QQuickView>
#include <QStandardPaths>

#include <cstdio>
#include <vector>

namespace {

void printLine(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    // Set before the data folder is asked for, since Qt builds AppDataLocation from the
    // application name.
    QCoreApplication::setApplicationName(QStringLiteral("orvanel_pos"));

    const QString appDataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const host::HostConfig config = host::readHostConfig(QProcessEnvironment::systemEnvironment(), appDataDir);

    // The registry outlives the window, whose content uses the plug-ins.
    plugins::PluginRegistry registry;
    try {
        host::registerHostPlugins(registry, config);
    } catch (const host::HostConfigError &error) {
        printLine(error.message());
        return 1;
    }
    // The database can be asked for its location only once the plug-ins are registered.
    printLine(QStringLiteral("Base de donnees: ") + registry.database()->location());
    printLine(QStringLiteral("Donnees locales: ") + QDir::toNativeSeparators(config.dataDir));

    QQuickView window;
    window.setTitle(QStringLiteral("Zelto Restaurants"));
    window.setPosition(10, 10);
    window.resize(1280, 720);
    window.setResizeMode(QQuickView::SizeRootObjectToView);

    // dlopen from QtCore ignores this program's RUNPATH: give the full path.
    const QString libraryPath = QDir(QCoreApplication::applicationDirPath())
                                    .filePath(QStringLiteral("data/") + QLatin1String(orvanelAppLibraryName));
    QLibrary library(libraryPath);
    if (!library.load()) {
        printLine(QStringLiteral("Bibliotheque de l'application introuvable: ") + library.errorString());
        return 1;
    }
    // resolve gives null when the library loaded but does not export the symbol.
    auto entry = reinterpret_cast<OrvanelAppMain>(library.resolve(orvanelAppMainSymbol));
    if (!entry) {
        printLine(QStringLiteral("Point d'entree absent de ") + libraryPath);
        return 1;
    }

    // Owns the UTF-8 bytes that the pointers below refer to, so it must stay unchanged while they
    // are in use.
    std::vector<QByteArray> arguments;
    for (const QString &argument : application.arguments().mid(1))
        arguments.push_back(argument.toUtf8());
    std::vector<char *> argumentPointers;
    for (QByteArray &argument : arguments)
        argumentPointers.push_back(argument.data());
    // Ends the list with null as argv does; the count passed to the entry leaves it out.
    argumentPointers.push_back(nullptr);

    if (entry(int(arguments.size()), argumentPointers.data(), &registry, &window) != 0)
        return 1;
    window.show();
    return application.exec();
}
