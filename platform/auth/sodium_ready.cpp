#include "sodium_ready.h"

#include "auth_error.h"

#include <sodium.h>

namespace auth {

void ensureSodium()
{
    // A function-local static runs sodium_init exactly once, even across threads.
    static const int status = sodium_init();
    if (status < 0)
        throw authError(codes::internal, QStringLiteral("Bibliotheque cryptographique indisponible."));
}

} // namespace auth
