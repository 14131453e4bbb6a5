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

namespace {

// The start of a span of this length, as near to wanted as it can be inside [first, first + room).
int placeSpan(int wanted, int length, int first, int room)
{
    const int last = first + room - length;
    return wanted < first ? first : wanted > last ? last : wanted;
}

} // namespace

WindowFrame placeWithin(const WindowFrame &wanted, const WindowFrame &available)
{
    const PixelSize &size = wanted.size;
    if (available.size.width < size.width || available.size.height < size.height)
        return wanted;
    return {{placeSpan(wanted.origin.x, size.width, available.origin.x, available.size.width),
             placeSpan(wanted.origin.y, size.height, available.origin.y, available.size.height)},
            size};
}

} // namespace host
