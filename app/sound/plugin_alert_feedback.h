#pragma once

#include "features/reservations/application/agenda_platform.h"

#include <QLibrary>

namespace app {

// The alerts' click from the sound plug-in beside the application, loaded at the first click.
// A desktop has no haptic motor: the impact gives nothing.
class PluginAlertFeedback final : public reservations::AlertFeedback {
public:
    explicit PluginAlertFeedback(QString pluginPath) : m_library(std::move(pluginPath)) {}

    void playClickSound() override { played(); }
    void mediumImpact() override {}

    // Whether the click went to an audio output.
    bool played();

private:
    QLibrary m_library;
    bool (*m_play)() = nullptr;
    bool m_tried = false;
};

} // namespace app
