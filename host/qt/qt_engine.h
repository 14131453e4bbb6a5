#pragma once

#include "app/app_entry.h"
#include "host/core/engine_project.h"
#include "host/core/view_controller.h"
#include "host/qt/qt_plugin_registry.h"
#include "platform/plugins/plugin_registry.h"

#include <QLibrary>
#include <QMetaObject>
#include <QQmlApplicationEngine>

class QQuickView;
class QQuickWindow;

namespace host {

// The Qt Quick engine with the application library loaded into it.
class QtEngine : public Engine {
public:
    // Null when the application library or its entry point cannot be loaded.
    static std::unique_ptr<QtEngine> load(const EngineProject &project, QString *error);
    ~QtEngine() override;

    QQmlApplicationEngine &qml() { return m_qml; }
    // Runs the application's entry point in the view; false when it cannot make its screens.
    bool runApplication(QQuickView &view);
    // The window whose frames count; set once its view exists.
    void setWindow(QQuickWindow *window) { m_window = window; }

    PluginRegistrar *registrarForPlugin(const std::string &pluginName) override;
    void reloadSystemFonts() override;
    void setNextFrameCallback(std::function<void()> callback) override;

private:
    QtEngine(const EngineProject &project, OrvanelAppMain entry);

    QQmlApplicationEngine m_qml;
    plugins::PluginRegistry m_registry;
    QtPluginRegistry m_registrars{m_registry};
    std::vector<std::string> m_arguments;
    OrvanelAppMain m_entry;
    QQuickWindow *m_window = nullptr;
    QMetaObject::Connection m_nextFrame;
};

} // namespace host
