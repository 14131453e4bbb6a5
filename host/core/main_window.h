#pragma once

#include "host/core/dpi_scaling.h"

namespace host {

// The program's one window, in logical pixels; each host scales it as its system wants.
inline constexpr char16_t mainWindowTitle[] = u"Zelto Restaurants";
inline constexpr WindowFrame mainWindowFrame{{10, 10}, {1280, 720}};

} // namespace host
