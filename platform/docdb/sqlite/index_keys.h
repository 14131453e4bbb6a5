#pragma once

#include "platform/docdb/query.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace docdb {

// One row of a document in the query index: a top-level field and a key for its value.
struct IndexEntry {
    QString field;
    QByteArray key;
    friend bool operator==(const IndexEntry &, const IndexEntry &) = default;
    friend bool operator<(const IndexEntry &a, const IndexEntry &b)
    {
        return a.field != b.field ? a.field < b.field : a.key < b.key;
    }
};

// Keys whose byte order is the store's cross-type order. A key is coarse on purpose
// (numbers compared as doubles, long text and bytes cut, arrays and maps reduced to their
// type), so a range of keys gives candidates that the query then checks on the documents:
// the index narrows, the matcher decides.
class IndexKeys {
public:
    // Half-open range of keys: low <= key < high.
    struct Range {
        QByteArray low;
        QByteArray high;
    };

    // The document's entries, sorted and unique: each top-level field's value, and for an
    // array field one more per distinct element (for array-contains).
    static QList<IndexEntry> of(const Map &data);
    // The same for a document as encoded in a file; none for a damaged one (reading it
    // reports the damage).
    static QList<IndexEntry> ofEncoded(QByteArrayView data);

    // The ranges of the filter's field that hold every document the filter can pass;
    // nullopt when the index cannot narrow the filter (a nested field).
    static std::optional<QList<Range>> rangesFor(const FieldFilter &filter);

    // The entries as kept beside the document, so that a write finds the rows to replace
    // without decoding the document it replaces. unpack throws CloudError when damaged.
    static QByteArray pack(const QList<IndexEntry> &entries);
    static QList<IndexEntry> unpack(QByteArrayView packed);
};

} // namespace docdb
