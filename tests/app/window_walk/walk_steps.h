#pragma once

#include "walker.h"

namespace walk {

// A new owner's first evening: an account, a restaurant, a category and an article, a
// table taken, paid and closed, with the window's picture at each step worth keeping.
// False when a step could not be done (the reason on the standard error).
bool walkFirstEvening(Walker &walker);
// The account and its restaurant only.
bool walkSignUp(Walker &walker);

} // namespace walk
