#pragma once

class QQmlEngine;

// Makes the application's QML modules reachable from an engine. Called by the
// entry point and by test runners; calling it also keeps the library linked.
extern "C" void orvanel_app_setup(QQmlEngine *engine);
