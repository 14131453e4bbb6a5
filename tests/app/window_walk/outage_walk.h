#pragma once

#include "walker.h"

namespace walk {

// Two devices of one restaurant while its document server is stopped and started again by
// the script that runs them (run_outage_walk.sh), meeting it through files in ORVANEL_WALK_SYNC.
// The first makes the restaurant, its kitchen and bar printers (ORVANEL_WALK_KITCHEN_PORT,
// ORVANEL_WALK_BAR_PORT) and table 1 with a burger and a coca; both press "Envoyer" while the
// server is away, the first again once it is back.
bool walkOutageFirstDevice(Walker &walker);
// The second device's own account (one account is active on one device at a time), made
// before the script adds it to the restaurant; then that device's walk.
bool walkOutageSecondAccount(Walker &walker);
bool walkOutageSecondDevice(Walker &walker);

} // namespace walk
