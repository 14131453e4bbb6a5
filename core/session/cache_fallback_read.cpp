/*
 * Passes each read as a callable taking its source through one template, so both overloads share
 * the retry rule, and the optional-returning function builds on the document overload.
 */
#include "cache_fallback_read.h"

namespace core {

namespace {

template <typename Snapshot, typename Read>
QCoro::Task<Snapshot> readFallingBack(Read read)
{
    try {
        co_return co_await read(docdb::Source::Default);
    } catch (const docdb::CloudError &error) {
        if (!docdb::isCacheFallbackCode(error.code()))
            throw;
    }
    // Sits after the handler because C++ forbids co_await inside a catch block.
    co_return co_await read(docdb::Source::Cache);
}

} // namespace

QCoro::Task<docdb::DocumentSnapshot> readWithCacheFallback(docdb::DocumentStore &store, QString documentPath)
{
    // The path lives in this coroutine's frame until the read ends; the store must outlive the
    // task.
    auto read = [&store, &documentPath](docdb::Source source) { return store.getDocument(documentPath, source); };
    co_return co_await readFallingBack<docdb::DocumentSnapshot>(read);
}

QCoro::Task<docdb::QuerySnapshot> readWithCacheFallback(docdb::DocumentStore &store, docdb::Query query)
{
    auto read = [&store, &query](docdb::Source source) { return store.getQuery(query, source); };
    co_return co_await readFallingBack<docdb::QuerySnapshot>(read);
}

QCoro::Task<std::optional<docdb::DocumentSnapshot>> readKnownWithCacheFallback(docdb::DocumentStore &store,
                                                                               QString documentPath)
{
    try {
        co_return co_await readWithCacheFallback(store, documentPath);
    } catch (const docdb::CloudError &error) {
        // A fallback code here comes from the cache-only read, since the first read's was already
        // absorbed.
        if (!docdb::isCacheFallbackCode(error.code()))
            throw;
    }
    co_return std::nullopt;
}

} // namespace core
