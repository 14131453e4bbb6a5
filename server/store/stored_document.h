#pragma once

#include "platform/docdb/transaction.h"
#include "platform/docdb/value.h"
#include "platform/docdb/write.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace server {

// A document as the server holds it.
struct StoredDocument {
    QString path;
    // 0 when the document does not exist (never written, or deleted): a transaction that read
    // it missing then requires that it still does not exist.
    qint64 revision = 0;
    // nullopt: the document does not exist.
    std::optional<docdb::Map> data;
};

// What a commit would do to one document, shown to the access rules before anything is written.
struct PlannedWrite {
    QString path;
    std::optional<docdb::Map> before; // nullopt: does not exist yet (a creation)
    std::optional<docdb::Map> after;  // nullopt: deleted
};

// A set's data already in its stored JSON form (taken from the bytes a device sent): the
// text without the values of its top-level server timestamps, each to be put in at `offset`
// once the commit's time is known, and the JSON of its indexed fields.
struct StoredJson {
    struct Stamp {
        QString field;
        qsizetype offset = 0;
    };
    QByteArray data;
    QList<Stamp> stamps;
    QByteArray fields;
};

// The stored text of the document a set of this data leaves, its server timestamps put in
// from `after`; nullopt when one of them is not a time there.
std::optional<QByteArray> storedText(const StoredJson &json, const docdb::Map &after);
// The same text appended to `out`; false, and `out` left as it was, in that case.
bool appendStoredText(QByteArray &out, const StoredJson &json, const docdb::Map &after);

struct CommitRequest {
    // Chosen by the device; a commit id already applied is never applied again.
    QString commitId;
    QList<docdb::Write> writes;
    // Each document must still be at this revision (0: must not exist).
    QList<docdb::ReadVersion> preconditions;
    // The account that sent it (empty: none): each account's commit ids are its own.
    QString account = {};
};

struct CommitResult {
    enum class Status {
        Applied,        // written now
        AlreadyApplied, // the commit id was applied before: nothing written now
        Conflict,       // a precondition no longer holds: nothing written
    };
    Status status = Status::Applied;
    // The database clock when the commit was applied (Applied and AlreadyApplied).
    docdb::Timestamp serverTime;
    // The change sequence of this commit (Applied), or the latest one (AlreadyApplied).
    qint64 sequence = 0;
    // The written documents as stored now (Applied and AlreadyApplied); the documents of the
    // preconditions as stored now (Conflict), so that the caller can plan again at once.
    QList<StoredDocument> documents;
};

// One entry of the change log, with the document as it is stored when the log is read.
struct Change {
    qint64 sequence = 0;
    StoredDocument document;
};

struct ChangeBatch {
    QList<Change> changes;
    // False when the log no longer holds every change after the sequence asked for (pruned):
    // the reader must read what it follows again whole.
    bool complete = true;
    // The highest sequence covered by this batch (the latest one when there were no changes).
    qint64 last = 0;
};

} // namespace server
