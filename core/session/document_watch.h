#pragma once

#include "platform/docdb/document_store.h"
#include "platform/state/stream.h"

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace core {

// A snapshot also when only its metadata changes (a pending write confirmed, the cache answering).
inline constexpr docdb::ListenOptions withMetadataChanges{.includeMetadataChanges = true};

namespace detail {

template <typename Snapshot, typename Decode>
using Decoded = std::decay_t<std::invoke_result_t<Decode &, const Snapshot &>>;

// Adds what decode makes of each snapshot; a snapshot that does not decode reaches the
// stream as its error, and later snapshots still come through.
template <typename Snapshot, typename Decode>
auto decodingInto(state::StreamSink<Decoded<Snapshot, Decode>> sink, Decode decode)
{
    return [sink, decode = std::move(decode)](const Snapshot &snapshot) {
        try {
            sink.add(decode(snapshot));
        } catch (...) {
            sink.addError(std::current_exception());
        }
    };
}

inline docdb::ErrorListener failingInto(auto sink)
{
    return [sink](const docdb::CloudError &error) { sink.addError(error); };
}

} // namespace detail

// The document's snapshots, each as decode makes it (the first at once, then one per change);
// a failed listener and a snapshot that does not decode reach the stream as errors.
template <typename Decode, typename T = detail::Decoded<docdb::DocumentSnapshot, Decode>>
state::Stream<T> watchDocument(std::shared_ptr<docdb::DocumentStore> store, QString path, Decode decode,
                               docdb::ListenOptions options = withMetadataChanges)
{
    return state::Stream<T>([store = std::move(store), path = std::move(path), decode = std::move(decode),
                             options](state::StreamSink<T> sink) {
        return store->listenDocument(path, options, detail::decodingInto<docdb::DocumentSnapshot>(sink, decode),
                                     detail::failingInto(sink));
    });
}

// The same for the results of a query.
template <typename Decode, typename T = detail::Decoded<docdb::QuerySnapshot, Decode>>
state::Stream<T> watchQuery(std::shared_ptr<docdb::DocumentStore> store, docdb::Query query, Decode decode,
                            docdb::ListenOptions options = withMetadataChanges)
{
    return state::Stream<T>([store = std::move(store), query = std::move(query), decode = std::move(decode),
                             options](state::StreamSink<T> sink) {
        return store->listenQuery(query, options, detail::decodingInto<docdb::QuerySnapshot>(sink, decode),
                                  detail::failingInto(sink));
    });
}

} // namespace core
