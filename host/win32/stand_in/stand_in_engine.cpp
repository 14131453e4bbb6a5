#include "host/win32/stand_in/stand_in_engine.h"

#include "host/core/wide_to_utf8.h"
#include "host/win32/linked_engine.h"

#include <cstdio>
#include <deque>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <utility>

namespace host {
namespace {

constexpr wchar_t viewClassName[] = L"OrvanelStandInView";
constexpr UINT frameMessage = WM_APP + 1;

class StandInRegistrar : public PluginRegistrar {
public:
    explicit StandInRegistrar(std::string name) : name(std::move(name)) {}
    std::string name;
};

class StandInViewController : public ViewController, public Engine, public EngineView {
public:
    StandInViewController(StandInEngineLibrary &library, int width, int height, const EngineProject &project)
        : m_library(library)
    {
        const std::string libraryPath = WideToUtf8(project.applicationLibraryPath.u16string().c_str());
        library.record("create " + std::to_string(width) + "x" + std::to_string(height) + " " + libraryPath);
        std::string arguments = "arguments";
        for (const std::string &argument : project.entryPointArguments)
            arguments += " [" + argument + "]";
        library.record(arguments);
        m_running = !library.settings().engineFails && std::filesystem::is_regular_file(project.applicationLibraryPath);
        if (!m_running || library.settings().viewFails)
            return;
        registerViewClass();
        m_view = CreateWindowExW(0, viewClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height, HWND_MESSAGE,
                                 nullptr, GetModuleHandleW(nullptr), this);
        library.setLastView(m_view);
    }

    ~StandInViewController() override
    {
        // The view is still there when the host releases the engine before its window.
        m_library.record(std::string("release, view ") + (m_view && IsWindow(m_view) ? "alive" : "gone"));
        if (m_view) {
            SetWindowLongPtrW(m_view, GWLP_USERDATA, 0);
            DestroyWindow(m_view);
        }
    }

    Engine *engine() override { return m_running ? this : nullptr; }
    EngineView *view() override { return m_running && m_view ? this : nullptr; }

    std::optional<std::intptr_t> handleTopLevelWindowMessage(const NativeMessage &message) override
    {
        const StandInSettings &settings = m_library.settings();
        if (settings.hookResult && message.message == settings.hookedMessage) {
            m_library.record("hook answered " + std::to_string(message.message));
            return *settings.hookResult;
        }
        return std::nullopt;
    }

    void forceRedraw() override
    {
        m_library.record("redraw");
        PostMessageW(m_view, frameMessage, 0, 0);
    }

    PluginRegistrar *registrarForPlugin(const std::string &pluginName) override
    {
        return &m_registrars.emplace_back(pluginName);
    }

    void reloadSystemFonts() override { m_library.record("reload fonts"); }
    void setNextFrameCallback(std::function<void()> callback) override { m_nextFrame = std::move(callback); }
    NativeWindow nativeWindow() const override { return m_view; }

private:
    static void registerViewClass()
    {
        WNDCLASSW viewClass{};
        viewClass.lpfnWndProc = &viewProcedure;
        viewClass.hInstance = GetModuleHandleW(nullptr);
        viewClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        viewClass.lpszClassName = viewClassName;
        RegisterClassW(&viewClass); // fails harmlessly once registered
    }

    static LRESULT CALLBACK viewProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
    {
        if (message == WM_NCCREATE) {
            auto *self = static_cast<StandInViewController *>(reinterpret_cast<CREATESTRUCTW *>(lparam)->lpCreateParams);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        } else if (message == frameMessage) {
            if (auto *self = reinterpret_cast<StandInViewController *>(GetWindowLongPtrW(window, GWLP_USERDATA)))
                self->frameDrawn();
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }

    void frameDrawn()
    {
        m_library.record("frame");
        if (auto callback = std::exchange(m_nextFrame, {}))
            callback();
        const HWND root = GetAncestor(m_view, GA_ROOT);
        m_library.record(std::string("window visible ") + (IsWindowVisible(root) ? "yes" : "no"));
        if (m_library.settings().closeAfterFirstFrame)
            PostMessageW(root, WM_CLOSE, 0, 0);
    }

    StandInEngineLibrary &m_library;
    bool m_running = false;
    HWND m_view = nullptr;
    std::function<void()> m_nextFrame;
    // A deque: registrars handed out keep their address.
    std::deque<StandInRegistrar> m_registrars;
};

} // namespace

StandInSettings StandInSettings::fromEnvironment()
{
    StandInSettings settings;
    const char *words = std::getenv("ORVANEL_STAND_IN");
    std::istringstream stream(words ? words : "");
    for (std::string word; std::getline(stream, word, ',');) {
        if (word == "close-after-first-frame")
            settings.closeAfterFirstFrame = true;
        else if (word == "no-engine")
            settings.engineFails = true;
        else if (word == "no-view")
            settings.viewFails = true;
        else if (word.rfind("dpi=", 0) == 0)
            settings.dpi = static_cast<unsigned>(std::strtoul(word.c_str() + 4, nullptr, 10));
    }
    return settings;
}

StandInEngineLibrary::StandInEngineLibrary(StandInSettings settings) : m_settings(std::move(settings)) {}

void StandInEngineLibrary::reset(StandInSettings settings)
{
    m_settings = std::move(settings);
    m_journal.clear();
    m_lastView = nullptr;
}

void StandInEngineLibrary::record(const std::string &line)
{
    m_journal.push_back(line);
    if (const char *trace = std::getenv("ORVANEL_STAND_IN_TRACE")) {
        if (FILE *file = std::fopen(trace, "a")) {
            std::fprintf(file, "%s\n", line.c_str());
            std::fclose(file);
        }
    }
}

std::unique_ptr<ViewController> StandInEngineLibrary::createViewController(int width, int height,
                                                                           const EngineProject &project)
{
    return std::make_unique<StandInViewController>(*this, width, height, project);
}

unsigned StandInEngineLibrary::monitorDpi(NativeMonitor)
{
    return m_settings.dpi;
}

void StandInEngineLibrary::resynchroniseOutput()
{
    record("resynchronise output");
}

StandInEngineLibrary &standInEngine()
{
    static StandInEngineLibrary library(StandInSettings::fromEnvironment());
    return library;
}

EngineLibrary &linkedEngineLibrary()
{
    return standInEngine();
}

NativePlugins linkedNativePlugins()
{
    auto plugin = [](std::string name) {
        return NativePlugin{name, [](PluginRegistrar &registrar) {
                                if (auto *standIn = dynamic_cast<StandInRegistrar *>(&registrar))
                                    standInEngine().record("register " + standIn->name);
                            }};
    };
    return {plugin("orvanel_document_database"), plugin("orvanel_authentication"), plugin("orvanel_core"),
            plugin("orvanel_share"), plugin("orvanel_url_launcher")};
}

} // namespace host
