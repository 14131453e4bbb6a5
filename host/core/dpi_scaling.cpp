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

// The start of a span of this length placed as near as possible to wanted inside [first, first + room).
int placeSpan(int wanted, int length, int first, int room)
{
    if (wanted + length > first + room)
        wanted = first + room - length;
    return wanted < first ? first : wanted;
}

} // namespace

WindowFrame fitWithin(const WindowFrame &wanted, const WindowFrame &available)
{
    if (available.size.width <= 0 || available.size.height <= 0)
        return wanted;
    const PixelSize size{wanted.size.width < available.size.width ? wanted.size.width : available.size.width,
                         wanted.size.height < available.size.height ? wanted.size.height : available.size.height};
    return {{placeSpan(wanted.origin.x, size.width, available.origin.x, available.size.width),
             placeSpan(wanted.origin.y, size.height, available.origin.y, available.size.height)},
            size};
}

} // namespace host
