#include "host/qt/qt_view_controller.h"

#include "host/core/dpi_scaling.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace host {

QtViewController::QtViewController(int width, int height, const EngineProject &project)
{
    m_engine = QtEngine::load(project, &m_error);
    if (!m_engine)
        return;
    m_view = std::make_unique<QQuickView>(&m_engine->qml(), nullptr);
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    m_view->resize(width, height);
    m_engine->setWindow(m_view.get());
    if (!m_engine->runApplication(*m_view)) {
        m_error = QStringLiteral("L'application n'a pas pu creer son ecran.");
        m_engine->setWindow(nullptr);
        m_view.reset();
    }
}

QtViewController::~QtViewController()
{
    // The view goes before the engine it was made with.
    if (m_engine)
        m_engine->setWindow(nullptr);
    m_view.reset();
}

void QtViewController::forceRedraw()
{
    if (m_view)
        m_view->update();
}

NativeWindow QtViewController::nativeWindow() const
{
    return m_view.get();
}

std::unique_ptr<ViewController> QtEngineLibrary::createViewController(int width, int height,
                                                                      const EngineProject &project)
{
    return createQtViewController(width, height, project);
}

std::unique_ptr<QtViewController> QtEngineLibrary::createQtViewController(int width, int height,
                                                                          const EngineProject &project)
{
    return std::make_unique<QtViewController>(width, height, project);
}

unsigned QtEngineLibrary::monitorDpi(NativeMonitor monitor)
{
    const QScreen *screen = monitor ? static_cast<QScreen *>(monitor) : QGuiApplication::primaryScreen();
    if (!screen)
        return defaultDpi;
    return unsigned(std::lround(screen->logicalDotsPerInch() * screen->devicePixelRatio()));
}

} // namespace host
