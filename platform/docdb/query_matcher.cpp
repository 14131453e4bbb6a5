/*
 * Compiles a query once into split field paths, then tests and sorts decoded documents with it.
 * The constructor refuses bad input, which lets the later steps use operands and paths without
 * checking them. orderAndLimit() relies in turn on matches(): it dereferences the orderBy values,
 * which exist only in documents that passed.
 */
#include "query_matcher.h"

#include "cloud_error.h"
#include "document_path.h"

#include <algorithm>
#include <numeric>

namespace docdb {

namespace {

QStringList fieldSegments(const QString &field)
{
    // Splitting gives at least one segment, even for an empty string; lookup() and
    // topLevelFields() depend on that.
    const QStringList segments = field.split(QLatin1Char('.'));
    for (const auto &s : segments)
        paths::checkSegment(s);
    return segments;
}

// Follows a pre-split field path without copying the maps on the way.
const Value *lookup(const Map &data, const QStringList &segments)
{
    const Map *current = &data;
    // For "a.b" on {a: {b: 1}}, the first round finds a and steps into its map, the second finds b
    // and returns a pointer to 1. If a is a number, asMap() is null and the field counts as
    // missing. The pointer is good only while the document is left unchanged.
    for (qsizetype i = 0;; ++i) {
        auto it = current->constFind(segments[i]);
        if (it == current->cend())
            return nullptr;
        if (i == segments.size() - 1)
            return &it.value();
        current = it.value().asMap();
        if (!current)
            return nullptr;
    }
}

bool sameKind(const Value &a, const Value &b)
{
    // Two numbers compare by value even when their types differ; other values need the same type.
    return (a.isNumber() && b.isNumber()) || a.type() == b.type();
}

bool equal(const Value &a, const Value &b)
{
    return sameKind(a, b) && Value::compare(a, b) == 0;
}

bool passes(const Value &field, FilterOp op, const Value &operand)
{
    switch (op) {
    case FilterOp::Equal: return equal(field, operand);
    // A value of another kind is "not equal" and passes here, while the range operators below
    // reject it: the text "7" passes NotEqual 5 but neither Less nor Greater.
    case FilterOp::NotEqual: return !equal(field, operand);
    case FilterOp::Less: return sameKind(field, operand) && Value::compare(field, operand) < 0;
    case FilterOp::LessOrEqual: return sameKind(field, operand) && Value::compare(field, operand) <= 0;
    case FilterOp::Greater: return sameKind(field, operand) && Value::compare(field, operand) > 0;
    case FilterOp::GreaterOrEqual: return sameKind(field, operand) && Value::compare(field, operand) >= 0;
    case FilterOp::In: {
        // Not null: the constructor refuses an In filter without an array.
        const Array *candidates = operand.asArray();
        return std::any_of(candidates->cbegin(), candidates->cend(), [&](const Value &v) { return equal(field, v); });
    }
    case FilterOp::ArrayContains: {
        const Array *elements = field.asArray();
        return elements && std::any_of(elements->cbegin(), elements->cend(),
                                       [&](const Value &v) { return equal(v, operand); });
    }
    }
    return false;
}

} // namespace

QueryMatcher::QueryMatcher(const Query &query) : m_query(query)
{
    // Called for its check alone; the segments are not needed.
    paths::collectionSegments(query.collectionPath);
    for (const auto &f : query.filters) {
        if (f.op == FilterOp::In && !f.value.isArray())
            throw CloudError::store(codes::invalidArgument,
                                    QStringLiteral("An \"in\" filter needs an array of values."));
        m_filters.append({fieldSegments(f.field), f.op, f.value});
    }
    for (const auto &o : query.orderBy)
        m_orders.append({fieldSegments(o.field), o.descending});
    // Zero is allowed and gives an empty answer. A negative count must not reach the resize in
    // orderAndLimit().
    if (query.limit && *query.limit < 0)
        throw CloudError::store(codes::invalidArgument, QStringLiteral("A query limit cannot be negative."));
}

bool QueryMatcher::matches(const Map &data) const
{
    for (const auto &f : m_filters) {
        const Value *field = lookup(data, f.field);
        // A missing field fails every operator, NotEqual included.
        if (!field || !passes(*field, f.op, f.value))
            return false;
    }
    for (const auto &o : m_orders) {
        if (!lookup(data, o.field))
            return false;
    }
    return true;
}

Map reducedToFields(const Map &data, const QSet<QString> &fields)
{
    Map reduced;
    for (const auto &field : fields) {
        // An absent field stays absent in the copy, so lookup() still reports it as missing.
        if (auto it = data.constFind(field); it != data.cend())
            reduced.insert(field, it.value());
    }
    return reduced;
}

QSet<QString> QueryMatcher::topLevelFields() const
{
    QSet<QString> fields;
    // A filter on "a.b" yields "a", so a reduced document keeps all of a and the full path can
    // still be followed.
    for (const auto &f : m_filters)
        fields.insert(f.field.first());
    for (const auto &o : m_orders)
        fields.insert(o.field.first());
    return fields;
}

void QueryMatcher::orderAndLimit(QList<DocumentSnapshot> &docs) const
{
    // Without orderBy the order is by id alone, and a list already in that order skips the sort.
    if (!m_orders.isEmpty() || !std::is_sorted(docs.cbegin(), docs.cend(), [](const auto &a, const auto &b) {
            return a.id() < b.id();
        })) {
        // The sort moves these small records instead of documents, with each key looked up once.
        // The keys point into `docs`, which must stay untouched until the sort is done.
        struct Keyed {
            QList<const Value *> keys;
            QString id;
            qsizetype index;
        };
        std::vector<Keyed> keyed;
        keyed.reserve(docs.size());
        for (qsizetype i = 0; i < docs.size(); ++i) {
            Keyed k{{}, docs[i].id(), i};
            for (const auto &o : m_orders)
                k.keys.append(lookup(docs[i].data, o.field));
            keyed.push_back(std::move(k));
        }
        std::sort(keyed.begin(), keyed.end(), [this](const Keyed &a, const Keyed &b) {
            for (qsizetype i = 0; i < m_orders.size(); ++i) {
                // A zero result moves on to the next orderBy. Descending turns round only its own
                // field; the final tie on id stays ascending.
                if (const int c = Value::compare(*a.keys[i], *b.keys[i]))
                    return m_orders[i].descending ? c > 0 : c < 0;
            }
            return a.id < b.id;
        });
        QList<DocumentSnapshot> sorted;
        sorted.reserve(docs.size());
        for (const auto &k : keyed)
            sorted.append(docs[k.index]);
        docs = std::move(sorted);
    }
    // Comes after the sort, since it keeps whatever stands first.
    if (m_query.limit && docs.size() > *m_query.limit)
        docs.resize(*m_query.limit);
}

} // namespace docdb
