#pragma once

#include <chrono>

namespace auth {

// An e-mail that failed this many sign-ins within the window is refused until the
// oldest of those failures leaves the window. Both backends keep the failures with
// the accounts, so a restart or another device does not clear them.
struct SignInLimit {
    static constexpr int maxFailures = 5;
    static constexpr std::chrono::minutes window{15};
};

} // namespace auth
