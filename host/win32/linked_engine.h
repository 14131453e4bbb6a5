#pragma once

#include "host/core/native_plugins.h"
#include "host/core/view_controller.h"

namespace host {

// The UI engine library and the native plug-ins this program is linked with: each
// executable chooses them at link time by linking the library that defines these.
EngineLibrary &linkedEngineLibrary();
NativePlugins linkedNativePlugins();

} // namespace host
