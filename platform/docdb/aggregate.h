#pragma once

#include "query.h"
#include "snapshot.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace docdb {

// The size of a query's answer and the sums of numeric top-level fields over it, computed
// where the documents are: a page can show what all of them add up to without reading them.
struct AggregateAnswer {
    qint64 count = 0;
    // Per asked field, the sum of its integer and double values; other values add nothing.
    QHash<QString, double> sums{};

    double sum(const QString &field) const { return sums.value(field, 0.0); }
    friend bool operator==(const AggregateAnswer &, const AggregateAnswer &) = default;
};

// At most this many sums per request.
inline constexpr qsizetype maxAggregateSums = 8;

// Throws CloudError "invalid-argument" unless each field is a plain top-level name, at most
// maxAggregateSums of them.
void checkSumFields(const QStringList &fields);

// The answer over documents that already are the query's answer (matched, ordered, limited).
AggregateAnswer aggregateOf(const QList<DocumentSnapshot> &answer, const QStringList &sumFields);

// Adds one document of the answer.
void addToAggregate(AggregateAnswer &answer, const Map &data, const QStringList &sumFields);

} // namespace docdb
