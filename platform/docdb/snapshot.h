#pragma once

#include "value.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace docdb {

struct SnapshotMetadata {
    bool hasPendingWrites = false; // a local write not yet confirmed by the store
    bool isFromCache = false;      // answered by the local cache, the server unreachable
    friend bool operator==(const SnapshotMetadata &, const SnapshotMetadata &) = default;
};

struct DocumentSnapshot {
    QString path;       // full document path
    bool exists = false; // a document with no fields still exists
    Map data;            // empty when the document does not exist
    SnapshotMetadata metadata;

    QString id() const { return path.section(QLatin1Char('/'), -1); }
};

struct QuerySnapshot {
    QList<DocumentSnapshot> docs; // always the complete current result
    SnapshotMetadata metadata;
    // On the snapshots a listener receives, against its previous one (every document on its
    // first): lets it rework only what changed. A document that only moved may be among
    // the changed ones. Empty on the results of a read.
    QList<DocumentSnapshot> changedDocs; // entered or changed
    QStringList leftPaths;               // no longer in the result
};

enum class Source {
    Default, // the server, falling back to the cache when unreachable
    Server,
    Cache,
};

} // namespace docdb
