#pragma once

namespace host {

struct PixelPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const PixelPoint &, const PixelPoint &) = default;
};

struct PixelSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelSize &, const PixelSize &) = default;
};

struct WindowFrame {
    PixelPoint origin;
    PixelSize size;
    friend bool operator==(const WindowFrame &, const WindowFrame &) = default;
};

inline constexpr unsigned defaultDpi = 96;

// Logical pixels to device pixels for a monitor of the given DPI, truncated toward zero
// (12.5 gives 12, -12.5 gives -12). Exact for every DPI: no floating-point factor.
int scaleForDpi(int logical, unsigned dpi);
WindowFrame scaleForDpi(const WindowFrame &logical, unsigned dpi);

// Where the window goes on a screen whose available area (the screen less its task bars) is
// given: an area that holds the whole window gets it wholly inside, moved no more than needed
// (a 1280 x 720 window on a 1280 x 720 screen sits at its corner instead of losing its right and
// bottom edges). A smaller area, or none known, leaves the wanted frame as it is.
WindowFrame placeWithin(const WindowFrame &wanted, const WindowFrame &available);

} // namespace host
