#pragma once

namespace workspace {

// Phones, tablets and short windows get the compact page (sheets instead of bars).
constexpr bool useCompactOrdersLayout(double width, double height)
{
    return width < 700 || height < 900 || (width < 1200 && height < 1150);
}

// From this body width the selected ticket shows beside the list rather than in a sheet.
inline constexpr double kSidePanelMinWidth = 980;

constexpr bool showsSidePanel(double bodyWidth)
{
    return bodyWidth >= kSidePanelMinWidth;
}

} // namespace workspace
