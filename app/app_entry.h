#pragma once

class QQuickView;

namespace plugins {
class PluginRegistry;
}

// The entry point the host resolves in the application library. It fills the
// window and returns 0, or returns non-zero when the application cannot be made.
// The registry must outlive the window.
using OrvanelAppMain = int (*)(int argc, char **argv, plugins::PluginRegistry *registry, QQuickView *window);
inline constexpr char orvanelAppMainSymbol[] = "orvanel_app_main";
inline constexpr char orvanelAppLibraryName[] = "app.so";
