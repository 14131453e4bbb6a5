#include "room_table_decode_cache.h"

namespace orders {

RoomTableDecodeCache::RoomTableDecodeCache(Decoder decoder) : m_decoder(std::move(decoder)) {}

QList<RoomTableState> RoomTableDecodeCache::decode(const QList<docdb::DocumentSnapshot> &docs)
{
    QHash<QString, Entry> next;
    next.reserve(docs.size());
    QList<RoomTableState> tables;
    tables.reserve(docs.size());
    for (const docdb::DocumentSnapshot &doc : docs) {
        // Same data decodes the same; comparing is far cheaper than decoding and is immediate
        // when the store hands back the shared map it gave last time.
        const auto known = m_entries.constFind(doc.path);
        Entry entry = known != m_entries.cend() && known->data == doc.data ? *known
                                                                            : Entry{doc.data, m_decoder(doc)};
        tables.append(entry.state);
        next.insert(doc.path, std::move(entry));
    }
    m_entries = std::move(next);
    return tables;
}

} // namespace orders
