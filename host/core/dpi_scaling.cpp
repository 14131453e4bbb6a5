#include "host/core/dpi_scaling.h"

#include <cstdint>

namespace host {

int scaleForDpi(int logical, unsigned dpi)
{
    // C++ integer division truncates toward zero, as the rule asks.
    return static_cast<int>(std::int64_t{logical} * std::int64_t{dpi} / std::int64_t{defaultDpi});
}

WindowFrame scaleForDpi(const WindowFrame &logical, unsigned dpi)
{
    return {{scaleForDpi(logical.origin.x, dpi), scaleForDpi(logical.origin.y, dpi)},
            {scaleForDpi(logical.size.width, dpi), scaleForDpi(logical.size.height, dpi)}};
}

} // namespace host
