#pragma once

#include "platform/docdb/query.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace server::net {

// What a listener follows: one document, or the documents of one query.
struct ListenTarget {
    QString documentPath;              // set for a document listener
    std::optional<docdb::Query> query; // set for a query listener
    // The query as the device encoded it: listeners with the same query are judged once.
    QByteArray querySignature;

    bool isQuery() const { return query.has_value(); }
    // The collection whose every change a query listener receives.
    QString collection() const { return query ? query->collectionPath : QString(); }
};

} // namespace server::net
