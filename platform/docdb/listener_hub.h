#pragma once

#include "document_store.h"

#include <QHash>

#include <variant>

namespace docdb {

// The listeners of one store, kept on the thread that registered them. It
// decides which snapshots reach a listener (data changes always, metadata-only
// changes when asked) and drops deliveries for listeners already removed.
class ListenerHub {
public:
    using Id = quint64;

    Id addDocument(const ListenOptions &options, DocumentListener onNext, ErrorListener onError);
    Id addQuery(const ListenOptions &options, QueryListener onNext, ErrorListener onError);
    void remove(Id id);
    bool contains(Id id) const { return m_entries.contains(id); }
    bool isEmpty() const { return m_entries.isEmpty(); }

    void deliver(Id id, const DocumentSnapshot &snapshot);
    void deliver(Id id, const QuerySnapshot &snapshot);
    // The listener ends after its error, as on the hosted store.
    void deliverError(Id id, const CloudError &error);

private:
    struct Entry {
        ListenOptions options;
        DocumentListener onDocument;
        QueryListener onQuery;
        ErrorListener onError;
        std::variant<std::monostate, DocumentSnapshot, QuerySnapshot> last;
    };

    template <typename Snapshot>
    // Fills in what changed since the listener's last snapshot; false when nothing it listens for did.
    bool shouldDeliver(Entry &entry, Snapshot &snapshot);
    template <typename Snapshot, typename Listener>
    void deliverTo(Id id, Snapshot snapshot, Listener Entry::*listener);

    Id m_nextId = 1;
    QHash<Id, Entry> m_entries;
};

} // namespace docdb
