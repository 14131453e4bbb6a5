#pragma once

#include "stored_document.h"

#include <QHash>

namespace server {

// A document as stored, with the revision count it keeps when deleted.
struct StoredRow {
    qint64 revision = 0; // 0: no row
    std::optional<docdb::Map> data;
};

// The writes of a commit applied in memory to the documents as read, markers resolved with
// one clock: what the commit would store, document by document, in the order first written.
class CommitPlan {
public:
    // Throws the CloudErrors of docdb::WriteApplier::apply ("not-found" for an update of a
    // missing document ...).
    // `plainSets`: documents whose one write is a set holding no marker but top-level server
    // timestamps (those with their stored form at hand): stored as that data with the time put in.
    CommitPlan(const QList<docdb::Write> &writes, const QHash<QString, StoredRow> &rows, docdb::Timestamp clock,
               const QHash<QString, StoredJson> &plainSets = {});

    struct Entry {
        QString path;
        StoredRow before;
        std::optional<docdb::Map> after;
    };
    const QList<Entry> &entries() const { return m_entries; }

    QList<PlannedWrite> plannedWrites() const;
    // The documents as stored once the plan is written.
    QList<StoredDocument> storedAfter() const;

private:
    QList<Entry> m_entries;
};

} // namespace server
