#pragma once

#include "host/core/view_controller.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace host {

// How the stand-in behaves: the program reads it from ORVANEL_STAND_IN (words separated by
// commas: "close-after-first-frame", "no-engine", "no-view", "dpi=120"), tests set it.
struct StandInSettings {
    unsigned dpi = 96;
    bool engineFails = false;
    bool viewFails = false;
    bool closeAfterFirstFrame = false;
    // The engine's hook answers this message with this result.
    UINT hookedMessage = 0;
    std::optional<LRESULT> hookResult;

    static StandInSettings fromEnvironment();
};

// Takes the UI engine's place where it cannot be built: a plain child window as the view.
// It records every call, and its frame is a message posted to that window. Like the engine,
// it finds no application when the project's library file is not there.
class StandInEngineLibrary : public EngineLibrary {
public:
    explicit StandInEngineLibrary(StandInSettings settings);

    void reset(StandInSettings settings);
    const StandInSettings &settings() const { return m_settings; }
    // What happened, in order; also appended to the file named by ORVANEL_STAND_IN_TRACE.
    const std::vector<std::string> &journal() const { return m_journal; }
    void record(const std::string &line);
    // Window handle of the last view made, whether it still exists or not.
    HWND lastView() const { return m_lastView; }
    void setLastView(HWND view) { m_lastView = view; }

    std::unique_ptr<ViewController> createViewController(int width, int height, const EngineProject &project) override;
    unsigned monitorDpi(NativeMonitor monitor) override;
    void resynchroniseOutput() override;

private:
    StandInSettings m_settings;
    std::vector<std::string> m_journal;
    HWND m_lastView = nullptr;
};

StandInEngineLibrary &standInEngine();

} // namespace host
