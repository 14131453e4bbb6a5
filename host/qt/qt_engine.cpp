#include "host/qt/qt_engine.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QQuickView>
#include <QQuickWindow>

namespace host {

std::unique_ptr<QtEngine> QtEngine::load(const EngineProject &project, QString *error)
{
    // A full path: dlopen from QtCore would not search this program's own folder anyway,
    // and nothing is looked up relative to the working folder.
    QLibrary library(QFile::decodeName(project.applicationLibraryPath.c_str()));
    if (!library.load()) {
        *error = QStringLiteral("Bibliotheque de l'application introuvable: ") + library.errorString();
        return nullptr;
    }
    auto entry = reinterpret_cast<OrvanelAppMain>(library.resolve(orvanelAppMainSymbol));
    if (!entry) {
        *error = QStringLiteral("Point d'entree absent de ") + library.fileName();
        return nullptr;
    }
    // The library stays loaded for the life of the process: its QML types outlive any engine.
    return std::unique_ptr<QtEngine>(new QtEngine(project, entry));
}

QtEngine::QtEngine(const EngineProject &project, OrvanelAppMain entry)
    : m_arguments(project.entryPointArguments), m_entry(entry)
{
    // QML modules come from this program's folder, its resources and the system's Qt, never
    // from the environment or the working folder.
    m_qml.setImportPathList({QCoreApplication::applicationDirPath(), QStringLiteral("qrc:/qt/qml"),
                             QStringLiteral("qrc:/qt-project.org/imports"),
                             QLibraryInfo::path(QLibraryInfo::QmlImportsPath)});
}

QtEngine::~QtEngine()
{
    QObject::disconnect(m_nextFrame);
}

bool QtEngine::runApplication(QQuickView &view)
{
    std::vector<QByteArray> arguments;
    for (const std::string &argument : m_arguments)
        arguments.emplace_back(argument.data(), qsizetype(argument.size()));
    std::vector<char *> pointers;
    for (QByteArray &argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return m_entry(int(arguments.size()), pointers.data(), &m_registry, &view) == 0;
}

PluginRegistrar *QtEngine::registrarForPlugin(const std::string &pluginName)
{
    return m_registrars.registrarForPlugin(pluginName);
}

void QtEngine::reloadSystemFonts()
{
    // Setting the system's font again makes every item lay its text out anew.
    QGuiApplication::setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
}

void QtEngine::setNextFrameCallback(std::function<void()> callback)
{
    QObject::disconnect(m_nextFrame);
    if (!m_window || !callback)
        return;
    m_nextFrame = QObject::connect(m_window, &QQuickWindow::frameSwapped, &m_qml, std::move(callback),
                                   Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
}

} // namespace host
