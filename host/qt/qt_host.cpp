#include "host/qt/qt_host.h"

#include "host/core/main_window.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdio>

namespace host {

QtHost::QtHost(QtEngineLibrary &library, EngineProject project, NativePlugins plugins)
    : m_library(library), m_project(std::move(project)), m_plugins(std::move(plugins))
{
}

QtHost::~QtHost()
{
    m_controller.reset();
    m_lifeCycle.destroyed();
}

bool QtHost::open()
{
    const PixelSize size = mainWindowFrame.size;
    m_controller = m_library.createQtViewController(size.width, size.height, m_project);
    QtViewController &controller = *m_controller;
    if (!controller.engine() || !controller.view()) {
        std::fprintf(stderr, "%s\n", controller.error().toLocal8Bit().constData());
        m_controller.reset();
        return false;
    }
    RegisterNativePlugins(*controller.engine(), m_plugins);

    // Qt sizes in logical pixels and follows each screen's DPI itself.
    QQuickView &window = *controller.window();
    window.setTitle(QString::fromUtf16(mainWindowTitle));
    WindowFrame frame = mainWindowFrame;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        frame = placeWithin(frame, {{area.x(), area.y()}, {area.width(), area.height()}});
    }
    window.setPosition(frame.origin.x, frame.origin.y);
    QObject::connect(&window, &QWindow::visibleChanged, &window, [this](bool visible) {
        if (!visible)
            m_lifeCycle.destroyed();
    });
    m_lifeCycle.opened();
    controller.engine()->setNextFrameCallback([this] { m_lifeCycle.firstFrameDrawn(); });
    // Qt draws only a window that is on screen, so the window is shown before its first frame.
    window.show();
    controller.forceRedraw();
    return true;
}

int QtHost::run()
{
    if (!open())
        return m_lifeCycle.exitCode();
    QGuiApplication::exec();
    return m_lifeCycle.exitCode();
}

} // namespace host
