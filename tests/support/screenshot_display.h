#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstdio>

namespace testsupport {

// Prepares a screenshot tool's process; call before the application object exists.
// Material draws its raised surfaces (filled buttons, dialog and menu backgrounds) through
// shader effects that the software renderer leaves out, and the offscreen platform has no
// OpenGL here: the tools render with OpenGL on an X display, e.g. under `xvfb-run -a`.
// Dialogs sit on the window's overlay, outside the pages' theme: as in the program, the
// style's defaults get the theme's colours too. False (with a message) without a display.
inline bool prepareScreenshotDisplay(const char *tool)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "%s: needs an X display (run it under xvfb-run -a)\n", tool);
        return false;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("QT_QUICK_BACKEND");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    qputenv("QT_QUICK_CONTROLS_MATERIAL_PRIMARY", "#0F5C2E");
    qputenv("QT_QUICK_CONTROLS_MATERIAL_ACCENT", "#0F5C2E");
    return true;
}

} // namespace testsupport
