#pragma once

#include "listener_registration.h"

#include <functional>

namespace docdb {

class DocumentStore;

// A store that keeps its documents on a server it may lose: whether it reaches it now.
// A store without this face has no server to lose.
class ServerReach {
public:
    virtual ~ServerReach() = default;

    // onChange hears the current state at once, then each change.
    virtual ListenerRegistration listenServerReach(std::function<void(bool)> onChange) = 0;
};

// Whether the store reaches its server at this moment; true for a store without a server.
bool reachesServerNow(DocumentStore &store);

} // namespace docdb
