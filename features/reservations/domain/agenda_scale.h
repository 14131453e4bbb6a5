#pragma once

namespace reservations {

// The agenda's header and cards shrink with narrow windows, down to 0.82 of their size, and
// reach their full size from 412 wide.
double agendaScale(double windowWidth);

// The square buttons of a card's status row share the width left to them, 8 apart.
struct StatusActionButtonSize {
    double side = 0;
    double icon = 0;
    double radius = 0;
};
StatusActionButtonSize statusActionButtonSize(double availableWidth, int count);

} // namespace reservations
