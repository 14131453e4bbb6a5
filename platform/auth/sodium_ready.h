#pragma once

namespace auth {

// Initialises libsodium once, from any thread; throws when it cannot start.
void ensureSodium();

} // namespace auth
