#pragma once

#include "host/core/view_controller.h"
#include "host/qt/qt_engine.h"

#include <QQuickView>

#include <memory>

namespace host {

// The engine and its view on this system, where the view is the top-level window itself.
class QtViewController : public ViewController, public EngineView {
public:
    QtViewController(int width, int height, const EngineProject &project);
    ~QtViewController() override;

    Engine *engine() override { return m_engine.get(); }
    EngineView *view() override { return m_view ? this : nullptr; }
    // No system message reaches the engine through the host here: Qt reads them itself.
    std::optional<std::intptr_t> handleTopLevelWindowMessage(const NativeMessage &) override { return std::nullopt; }
    void forceRedraw() override;

    NativeWindow nativeWindow() const override;
    // Null without a view.
    QQuickView *window() const { return m_view.get(); }
    // Why the engine or the view is missing.
    const QString &error() const { return m_error; }

private:
    std::unique_ptr<QtEngine> m_engine;
    std::unique_ptr<QQuickView> m_view;
    QString m_error;
};

class QtEngineLibrary : public EngineLibrary {
public:
    std::unique_ptr<ViewController> createViewController(int width, int height, const EngineProject &project) override;
    std::unique_ptr<QtViewController> createQtViewController(int width, int height, const EngineProject &project);
    // The monitor is a QScreen; none means the primary screen.
    unsigned monitorDpi(NativeMonitor monitor) override;
    // The standard streams are the process's own here: nothing to follow.
    void resynchroniseOutput() override {}
};

} // namespace host
