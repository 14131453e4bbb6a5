/*
 * Derives sizes from the available width by linear formulas clamped to fixed bounds.
 */
#include "agenda_scale.h"

#include <algorithm>

namespace reservations {

double agendaScale(double windowWidth)
{
    return std::clamp((windowWidth - 32) / 380, 0.82, 1.0);
}

StatusActionButtonSize statusActionButtonSize(double availableWidth, int count)
{
    if (count <= 0)
        return {};
    constexpr double gap = 8;
    // With 200 wide and four buttons, (200 - 24) / 4 gives a side of 44.
    const double side = std::clamp((availableWidth - (count - 1) * gap) / count, 34.0, 52.0);
    return {side, std::clamp(0.46 * side, 16.0, 24.0), 0.27 * side};
}

} // namespace reservations
