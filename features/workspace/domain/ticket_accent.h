#pragma once

namespace workspace {

// The accent that carries a status's meaning wherever the workspace shows it; the theme's
// `ticketAccents` gives each its colour, in this order.
enum class TicketAccent { green, amber, red, blue, slate, discountGreen, plum, grey };

} // namespace workspace
