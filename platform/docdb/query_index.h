#pragma once

#include "query_matcher.h"
#include "snapshot.h"

#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace docdb {

// What a store keeps in memory to answer queries without decoding whole collections: per
// queried collection, its documents reduced to the top-level fields its queries read, and
// the whole documents queries answered lately (bounded, cleared past the bound). A
// collection holding months of closed orders then costs little memory and little decoding.
class QueryIndex {
public:
    // Path -> the document reduced to the kept fields; nullopt: known missing.
    using Docs = QHash<QString, std::optional<Map>>;
    // Gives every stored document of a collection as its path and its encoded data
    // (nullopt: known missing) to the visitor.
    using Visitor = std::function<void(const QString &path, std::optional<QByteArrayView> encoded)>;
    using Scan = std::function<void(const Visitor &)>;

    // The collection's documents covering `fields`; scans the store again, keeping every
    // field kept so far, when one of them is new.
    const Docs &collection(const QString &collectionPath, const QSet<QString> &fields, const Scan &scan);
    bool indexes(const QString &collectionPath) const { return m_collections.contains(collectionPath); }

    // A document as stored now: both memories follow it.
    void changed(const QString &path, const std::optional<Map> &data);

    // The whole document when remembered; null otherwise.
    const std::optional<Map> *whole(const QString &path) const;
    void rememberWhole(const QString &path, const std::optional<Map> &data);

    void clear();

private:
    struct Collection {
        QSet<QString> fields;
        Docs docs;
    };

    QHash<QString, Collection> m_collections;
    QHash<QString, std::optional<Map>> m_whole;
};

// The documents a query answers: picked on the reduced documents, the documents of
// `replaced` (a write being shown) in place of theirs; the picked ones are then read whole
// through `readWhole` (nullopt: gone) and checked again, since the reduced copy may lag
// behind another process's change.
QList<DocumentSnapshot> answerQuery(const QueryMatcher &matcher, const QueryIndex::Docs &kept,
                                    const QHash<QString, std::optional<Map>> &replaced,
                                    const std::function<std::optional<Map>(const QString &path)> &readWhole);

} // namespace docdb
