#pragma once

#include "value.h"

#include <QList>
#include <QString>

#include <optional>

namespace docdb {

enum class FilterOp { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual, In, ArrayContains };

struct FieldFilter {
    QString field; // dotted path
    FilterOp op = FilterOp::Equal;
    Value value;
};

struct OrderBy {
    QString field;
    bool descending = false;
};

// A query on the documents of one collection. Documents missing an orderBy
// field are left out; ties are broken by document id.
struct Query {
    QString collectionPath;
    QList<FieldFilter> filters = {};
    QList<OrderBy> orderBy = {};
    std::optional<int> limit = {};

    Query where(const QString &field, FilterOp op, const Value &value) const
    {
        Query q = *this;
        q.filters.append({field, op, value});
        return q;
    }
    Query orderedBy(const QString &field, bool descending = false) const
    {
        Query q = *this;
        q.orderBy.append({field, descending});
        return q;
    }
    Query limitedTo(int count) const
    {
        Query q = *this;
        q.limit = count;
        return q;
    }
};

} // namespace docdb
