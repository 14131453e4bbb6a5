#pragma once

#include "platform/docdb/query.h"

#include <QString>

#include <optional>

namespace server::net {

// What a listener follows: one document, or the documents of one query.
struct ListenTarget {
    QString documentPath;              // set for a document listener
    std::optional<docdb::Query> query; // set for a query listener

    bool isQuery() const { return query.has_value(); }
    // The collection whose every change a query listener receives.
    QString collection() const { return query ? query->collectionPath : QString(); }
};

} // namespace server::net
