#pragma once

#include "host/core/engine_project.h"
#include "host/core/native_plugins.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace host {

// Handles of the system's windows and monitors, opaque to the portable code.
using NativeWindow = void *;
using NativeMonitor = void *;

// A message the system sent to the top-level window.
struct NativeMessage {
    NativeWindow window = nullptr;
    unsigned int message = 0;
    std::uintptr_t wparam = 0;
    std::intptr_t lparam = 0;
};

// The running UI engine of a view controller.
class Engine : public PluginRegistry {
public:
    virtual void reloadSystemFonts() = 0;
    // Called once, after the engine has drawn its next frame.
    virtual void setNextFrameCallback(std::function<void()> callback) = 0;
};

class EngineView {
public:
    virtual ~EngineView() = default;
    virtual NativeWindow nativeWindow() const = 0;
};

// The engine and its view for one window's client area.
class ViewController {
public:
    virtual ~ViewController() = default;
    // Null when the engine could not start.
    virtual Engine *engine() = 0;
    // Null when the view could not be made.
    virtual EngineView *view() = 0;
    // The engine sees top-level messages first; a result means it handled the message.
    virtual std::optional<std::intptr_t> handleTopLevelWindowMessage(const NativeMessage &message) = 0;
    virtual void forceRedraw() = 0;
};

// The UI engine's library, as the host uses it.
class EngineLibrary {
public:
    virtual ~EngineLibrary() = default;
    virtual std::unique_ptr<ViewController> createViewController(int width, int height, const EngineProject &project) = 0;
    virtual unsigned monitorDpi(NativeMonitor monitor) = 0;
    // After the process got a new console: the engine's output streams follow it.
    virtual void resynchroniseOutput() = 0;
};

} // namespace host
