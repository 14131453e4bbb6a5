#pragma once

#include "platform/docdb/document_store.h"

#include <QCoro/QCoroTask>

namespace core {

// One-shot read from server-and-cache; on "unavailable", "failed-precondition",
// "deadline-exceeded" or "aborted" the same read is made once more from the cache
// alone, and that result (or error) stands. Other failures pass unchanged.
QCoro::Task<docdb::DocumentSnapshot> readWithCacheFallback(docdb::DocumentStore &store, QString documentPath);
QCoro::Task<docdb::QuerySnapshot> readWithCacheFallback(docdb::DocumentStore &store, docdb::Query query);

} // namespace core
