#pragma once

#include "cloud_error.h"
#include "snapshot.h"

#include <variant>

namespace docdb {

// What a store's worker reports for one listener: a new snapshot, or the error that ends it.
struct ListenerEvent {
    quint64 listenerId = 0;
    std::variant<DocumentSnapshot, QuerySnapshot, CloudError> payload;
};

} // namespace docdb
