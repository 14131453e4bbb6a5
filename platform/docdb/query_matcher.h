#pragma once

#include "query.h"
#include "snapshot.h"

#include <QSet>
#include <QStringList>

namespace docdb {

// Evaluates a query on decoded documents: filters, order and limit, with the
// hosted store's rules, so that every backend answers alike.
class QueryMatcher {
public:
    // Throws CloudError "invalid-argument" for a bad collection path, field path or limit.
    explicit QueryMatcher(const Query &query);

    const Query &query() const { return m_query; }

    // True when the document passes every filter and has every orderBy field.
    bool matches(const Map &data) const;

    // The top-level fields that filters and orders read: a document reduced to them
    // matches and sorts exactly as the whole document does.
    QSet<QString> topLevelFields() const;

    // Puts matching documents in the query's order (ties by document id
    // ascending) and keeps the first `limit`.
    void orderAndLimit(QList<DocumentSnapshot> &docs) const;

private:
    struct CompiledFilter {
        QStringList field;
        FilterOp op;
        Value value;
    };
    struct CompiledOrder {
        QStringList field;
        bool descending;
    };

    Query m_query;
    QList<CompiledFilter> m_filters;
    QList<CompiledOrder> m_orders;
};

// The document with only the given top-level fields: matches and sorts like the whole
// document for a query whose topLevelFields() it covers.
Map reducedToFields(const Map &data, const QSet<QString> &fields);

} // namespace docdb
