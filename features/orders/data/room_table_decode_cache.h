#pragma once

#include "features/orders/domain/room_table_state.h"

#include "platform/docdb/snapshot.h"

#include <QHash>
#include <QList>

#include <functional>

namespace orders {

// Remembers the last decoding of each document a listener sees, so that a snapshot in which one
// session of hundreds changed decodes that one only. Documents gone from the snapshot are forgotten.
class RoomTableDecodeCache {
public:
    using Decoder = std::function<RoomTableState(const docdb::DocumentSnapshot &)>;

    explicit RoomTableDecodeCache(Decoder decoder);

    // The sessions of the documents, in the documents' order. A decoding error leaves the cache as it was.
    QList<RoomTableState> decode(const QList<docdb::DocumentSnapshot> &docs);

    qsizetype size() const { return m_entries.size(); }

private:
    struct Entry {
        docdb::Map data;
        RoomTableState state;
    };

    Decoder m_decoder;
    QHash<QString, Entry> m_entries;
};

} // namespace orders
