#pragma once

#include "walker.h"

namespace walk {

inline const QString kPassword = QStringLiteral("Soiree-2025!");

inline QString ownerMail()
{
    return qEnvironmentVariable("ORVANEL_WALK_MAIL", QStringLiteral("claire@exemple.fr"));
}

// A new owner's first evening: an account, a restaurant, a category and an article, a
// table taken, paid and closed, with the window's picture at each step worth keeping.
// False when a step could not be done (the reason on the standard error).
bool walkFirstEvening(Walker &walker);
// The account and its restaurant only.
bool walkSignUp(Walker &walker);

// The steps other walks share: a new account (ORVANEL_WALK_MAIL) with its restaurant, and the
// way back through the settings pages to the tabs.
bool signUp(Walker &walker);
bool createRestaurant(Walker &walker);
bool backToTabs(Walker &walker);

} // namespace walk
