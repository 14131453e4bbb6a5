#pragma once

#include "platform/docdb/document_store.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace core {

// One-shot read from server-and-cache; on "unavailable", "failed-precondition",
// "deadline-exceeded" or "aborted" the same read is made once more from the cache
// alone, and that result (or error) stands. Other failures pass unchanged.
QCoro::Task<docdb::DocumentSnapshot> readWithCacheFallback(docdb::DocumentStore &store, QString documentPath);
QCoro::Task<docdb::QuerySnapshot> readWithCacheFallback(docdb::DocumentStore &store, docdb::Query query);
// The same, nullopt when even the cache cannot answer with one of those codes (the document
// was never seen): settings then take their defaults.
QCoro::Task<std::optional<docdb::DocumentSnapshot>> readKnownWithCacheFallback(docdb::DocumentStore &store,
                                                                               QString documentPath);

} // namespace core
