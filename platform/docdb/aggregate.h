#pragma once

#include "query.h"
#include "query_matcher.h"
#include "snapshot.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace docdb {

// The size of a query's answer and the sums of numeric top-level fields over it, computed
// where the documents are: a page can show what all of them add up to without reading them.
struct AggregateAnswer {
    qint64 count = 0;
    // Per asked sum (by name), the sum of its field's integer and double values; other values add nothing.
    QHash<QString, double> sums{};

    double sum(const QString &name) const { return sums.value(name, 0.0); }
    friend bool operator==(const AggregateAnswer &, const AggregateAnswer &) = default;
};

// One sum of an aggregate: `field` summed over the documents of the answer that also pass
// `where` (filters as a query's), answered under `name`. Several parts of one answer are summed
// in one request, so that the store visits the documents once.
struct AggregateSum {
    QString name;
    QString field;
    QList<FieldFilter> where{};

    friend bool operator==(const AggregateSum &, const AggregateSum &) = default;
};

// Each field summed over the whole answer, under its own name.
QList<AggregateSum> plainSums(const QStringList &fields);

// At most this many sums per request.
inline constexpr qsizetype maxAggregateSums = 8;

// Throws CloudError "invalid-argument" unless each field is a plain top-level name, at most
// maxAggregateSums of them.
void checkSumFields(const QStringList &fields);
// The same for sums: names and fields plain, names distinct, `where` fields valid paths.
void checkSums(const QString &collectionPath, const QList<AggregateSum> &sums);

// Judges documents of an answer for the sums asked of it.
class AggregateSums {
public:
    // Throws as checkSums does.
    AggregateSums(const QString &collectionPath, QList<AggregateSum> sums);

    const QList<AggregateSum> &sums() const { return m_sums; }
    // The top-level fields the sums read: a document reduced to them adds as the whole one.
    QSet<QString> topLevelFields() const;
    // The answer of no document: count 0, every sum 0.
    AggregateAnswer empty() const;
    // Adds one document of the answer.
    void add(AggregateAnswer &answer, const Map &data) const;

private:
    QList<AggregateSum> m_sums;
    // Per sum, what judges its `where`; null for a sum over the whole answer.
    QList<std::shared_ptr<const QueryMatcher>> m_parts;
};

// The answer over documents that already are the query's answer (matched, ordered, limited).
AggregateAnswer aggregateOf(const QList<DocumentSnapshot> &answer, const AggregateSums &sums);
AggregateAnswer aggregateOf(const QList<DocumentSnapshot> &answer, const QStringList &sumFields);

} // namespace docdb
