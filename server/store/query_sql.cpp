#include "query_sql.h"

#include "platform/docdb/postgres/json_value_codec.h"

#include <algorithm>
#include <cmath>

namespace server {

namespace {

using docdb::FilterOp;
using docdb::Value;

// The document's own fields, unwrapped from "$map"; an empty object for a damaged row.
constexpr const char *topLevel = "(CASE WHEN jsonb_typeof(d.data) <> 'object' THEN '{}'::jsonb"
                                 " WHEN d.data ? '$map' THEN d.data -> '$map' ELSE d.data END)";

// The field indexed by time (see the schema): named in the statement, so that its index serves.
// Fields with an index of their own (store_schema.cpp), named as literals so that the planner
// matches the index: devices follow a collection by updatedAtServer, the agenda reads its days
// by reservedAt.
const QString serverTimeField = QStringLiteral("updatedAtServer");
const QString reservationTimeField = QStringLiteral("reservedAt");
// A text field with an index of its own: the tickets workspace reads its days by closedAt.
const QString closingTimeField = QStringLiteral("closedAt");
// Ordered by, with a limit, through its index: an account page lists its newest movements.
const QString creationTimeField = QStringLiteral("createdAt");

// Numbers up to 2^53 compare alike as doubles (the matcher, when one side is a double) and as
// exact decimals (jsonb): beyond, an integer rounded to a double may equal one it is not.
constexpr double exactNumberLimit = 9007199254740992.0;

bool exactNumber(const Value &value)
{
    if (value.isInteger())
        return value.toInteger() >= -qint64(exactNumberLimit) && value.toInteger() <= qint64(exactNumberLimit);
    return value.isDouble() && std::isfinite(value.toDouble()) && std::fabs(value.toDouble()) < exactNumberLimit;
}

// A value jsonb holds as the matcher compares it: the indexed fields and array elements hold
// these as plain JSON.
bool plain(const Value &value)
{
    return value.isBool() || exactNumber(value) || (value.isString() && !value.toString().contains(QChar(u'\0')));
}

// Text below the surrogates compares with any text alike in UTF-16 (the matcher) and in UTF-8
// bytes (collation "C").
bool comparableText(const Value &value)
{
    if (!value.isString())
        return false;
    const QString text = value.toString();
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() != 0 && c.unicode() < 0xd800; });
}

QByteArray sqlOperator(FilterOp op)
{
    switch (op) {
    case FilterOp::Less: return "<";
    case FilterOp::LessOrEqual: return "<=";
    case FilterOp::Greater: return ">";
    case FilterOp::GreaterOrEqual: return ">=";
    default: return "=";
    }
}

bool isRange(FilterOp op)
{
    return op == FilterOp::Less || op == FilterOp::LessOrEqual || op == FilterOp::Greater
        || op == FilterOp::GreaterOrEqual;
}

// The JSON of one value, as stored.
QByteArray valueJson(const Value &value)
{
    const QByteArray wrapped = docdb::JsonValueCodec::encode(docdb::Map{{QStringLiteral("v"), value}});
    return wrapped.mid(5, wrapped.size() - 6); // {"v":...}
}

QByteArray numberText(const Value &value)
{
    return value.isInteger() ? QByteArray::number(value.toInteger())
                             : QByteArray::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
}

class Builder {
public:
    explicit Builder(QByteArray schema) : m_schema(std::move(schema)) {}

    QByteArray param(QByteArray value)
    {
        m_params.append(std::move(value));
        return '$' + QByteArray::number(m_params.size());
    }

    // The condition for one filter on a top-level field; empty when the matcher alone judges it.
    QByteArray condition(const docdb::FieldFilter &filter)
    {
        const QString &field = filter.field;
        if (field.contains(QLatin1Char('.')) || field.contains(QChar(u'\0')))
            return {};
        const Value &value = filter.value;
        const bool named = !field.startsWith(QLatin1Char('$')); // kept in the indexed fields
        // The field's stored value; its parameter made only where used (PostgreSQL refuses one left unused).
        const auto stored = [&] { return QByteArray("(") + topLevel + " -> " + param(field.toUtf8()) + "::text)"; };
        switch (filter.op) {
        case FilterOp::Equal:
            if (plain(value) && named)
                m_equal.insert(field, value);
            else if (value.isTimestamp())
                return timeCondition(field, "=", value);
            else if (value.isNull())
                return stored() + " = 'null'::jsonb";
            return {};
        case FilterOp::ArrayContains:
            if (!plain(value) || !named)
                return {};
            return m_schema + ".array_elements(d.data) @> "
                + param(docdb::JsonValueCodec::encode(docdb::Map{{field, docdb::Array{value}}})) + "::jsonb";
        case FilterOp::In: {
            const docdb::Array *candidates = value.asArray();
            if (!named || !candidates || candidates->isEmpty()
                || !std::all_of(candidates->cbegin(), candidates->cend(), plain))
                return {};
            QByteArray list = "[";
            for (const Value &candidate : *candidates) {
                if (list.size() > 1)
                    list += ',';
                list += valueJson(candidate);
            }
            list += ']';
            return "d.fields -> " + param(field.toUtf8()) + "::text IN (SELECT jsonb_array_elements(" + param(list)
                + "::jsonb))";
        }
        case FilterOp::NotEqual: {
            QByteArray present = QByteArray(topLevel) + " ? " + param(field.toUtf8()) + "::text";
            if (plain(value) && named)
                present += " AND NOT coalesce(d.fields @> "
                    + param(docdb::JsonValueCodec::encode(docdb::Map{{field, value}})) + "::jsonb, false)";
            return present;
        }
        default: break;
        }
        if (!isRange(filter.op))
            return {};
        const QByteArray op = sqlOperator(filter.op);
        if (value.isTimestamp())
            return timeCondition(field, op, value);
        if (!exactNumber(value) && !comparableText(value) && !value.isBool())
            return {};
        if (comparableText(value) && field == closingTimeField) {
            // Through the index; a tagged text (not a plain string) goes to the matcher, found
            // through the tagged ones' index: its condition is written as that index's, the
            // field named in the statement rather than a parameter.
            const QByteArray text = "(" + m_schema + ".text_field(d.data, 'closedAt') COLLATE \"C\")";
            return "(" + text + ' ' + op + ' ' + param(value.toString().toUtf8()) + "::text OR (" + text + " IS NULL AND ("
                + topLevel + " -> 'closedAt'::text) ? '$text'))";
        }
        const QByteArray x = stored();
        // A NaN or an infinity is stored tagged, text holding U+0000 too: those rows go to the matcher.
        if (exactNumber(value))
            return "CASE jsonb_typeof(" + x + ") WHEN 'number' THEN " + x + "::numeric " + op + ' '
                + param(numberText(value)) + "::numeric WHEN 'object' THEN " + x + " ? '$double' ELSE false END";
        if (comparableText(value))
            return "CASE jsonb_typeof(" + x + ") WHEN 'string' THEN (" + x + " #>> '{}') COLLATE \"C\" " + op + ' '
                + param(value.toString().toUtf8()) + "::text WHEN 'object' THEN " + x + " ? '$text' ELSE false END";
        if (value.isBool())
            return "CASE jsonb_typeof(" + x + ") WHEN 'boolean' THEN " + x + ' ' + op + ' ' + param(valueJson(value))
                + "::jsonb ELSE false END";
        return {};
    }

    // A filter PostgreSQL judges as the matcher does: the condition, and the rows it cannot judge
    // (a tagged text or double, empty when there are none). Nothing for the filters only the
    // matcher judges.
    struct ExactCondition {
        QByteArray condition;
        QByteArray undecided;
    };
    std::optional<ExactCondition> exactCondition(const docdb::FieldFilter &filter)
    {
        const QString &field = filter.field;
        if (field.isEmpty() || field.contains(QLatin1Char('.')) || field.startsWith(QLatin1Char('$'))
            || field.contains(QChar(u'\0')))
            return std::nullopt;
        const Value &value = filter.value;
        if (filter.op == FilterOp::Equal && plain(value)) // "fields" holds every plain top-level value
            return ExactCondition{"d.fields @> " + param(docdb::JsonValueCodec::encode(docdb::Map{{field, value}}))
                                      + "::jsonb",
                                  {}};
        if (!isRange(filter.op) || (!exactNumber(value) && !comparableText(value)))
            return std::nullopt;
        const QByteArray v = plainValue(field);
        const QByteArray op = sqlOperator(filter.op);
        if (exactNumber(value))
            return ExactCondition{"coalesce(CASE jsonb_typeof(" + v + ") WHEN 'number' THEN " + v + "::numeric " + op
                                      + ' ' + param(numberText(value)) + "::numeric END, false)",
                                  tagged(field, "$double")};
        return ExactCondition{"coalesce(CASE jsonb_typeof(" + v + ") WHEN 'string' THEN (" + v + " #>> '{}') COLLATE \"C\" "
                                  + op + ' ' + param(value.toString().toUtf8()) + "::text END, false)",
                              tagged(field, "$text")};
    }

    // The plain value of a top-level field, from the small column of plain values (NULL when
    // absent or not plain): the document itself is not read.
    QByteArray plainValue(const QString &field) { return "(d.fields -> " + param(field.toUtf8()) + "::text)"; }

    // The field holds a value tagged `tag` (read in the document only when it is not plain).
    QByteArray tagged(const QString &field, const QByteArray &tag)
    {
        return "CASE WHEN d.fields ? " + param(field.toUtf8()) + "::text THEN false ELSE coalesce(" + storedValue(field)
            + " ? '" + tag + "', false) END";
    }

    // The stored value of a top-level field (NULL when absent).
    QByteArray storedValue(const QString &field)
    {
        return QByteArray("(") + topLevel + " -> " + param(field.toUtf8()) + "::text)";
    }

    QByteArray equalities()
    {
        if (m_equal.isEmpty())
            return {};
        return "d.fields @> " + param(docdb::JsonValueCodec::encode(m_equal)) + "::jsonb";
    }

    QList<docdb::PgParam> takeParams() { return std::move(m_params); }

private:
    // A timestamp is stored {"$time": µs}: compared exactly, by the index on its field if any.
    QByteArray timeCondition(const QString &field, const QByteArray &op, const Value &value)
    {
        const QByteArray name = field == serverTimeField        ? QByteArray("'updatedAtServer'")
                                : field == reservationTimeField ? QByteArray("'reservedAt'")
                                                                : param(field.toUtf8()) + "::text";
        return m_schema + ".time_field(d.data, " + name + ") " + op + ' '
            + param(QByteArray::number(value.toTimestamp().micros)) + "::bigint";
    }

    QByteArray m_schema;
    QList<docdb::PgParam> m_params;
    docdb::Map m_equal;
};

} // namespace

namespace {

// For a query ordered by createdAt alone, with a limit, and narrowed by plain equalities only: the
// rows that can be in its answer. Those whose text PostgreSQL sorts as the matcher does, down to
// the limit-th of them (ties included), and every other row (no such text: the matcher orders
// them among the others). Empty for any other query.
// A page of the changes since a server time (ordered by updatedAtServer, with a limit, and
// narrowed by that time and plain equalities): the rows up to the limit-th time, found through
// the index on that time. Every matching row holds a timestamp there, so none is left to the
// matcher's order. Empty for any other query.
QByteArray serverTimePage(Builder &builder, const QByteArray &quotedSchema, const docdb::Query &query,
                          const QByteArray &where)
{
    if (query.orderBy.size() != 1 || query.orderBy.first().field != serverTimeField || query.orderBy.first().descending
        || !query.limit || *query.limit <= 0)
        return {};
    bool timed = false;
    for (const docdb::FieldFilter &filter : query.filters) {
        if (filter.field == serverTimeField && filter.value.isTimestamp()
            && (isRange(filter.op) || filter.op == FilterOp::Equal)) {
            timed = true;
            continue;
        }
        if (filter.op != FilterOp::Equal || !plain(filter.value) || filter.field.contains(QLatin1Char('.'))
            || filter.field.startsWith(QLatin1Char('$')))
            return {};
    }
    if (!timed)
        return {};
    const QByteArray key = quotedSchema + ".time_field(d.data, 'updatedAtServer')";
    const QByteArray last = "(SELECT " + key + " FROM " + quotedSchema + ".documents d WHERE " + where + " ORDER BY "
        + key + " ASC OFFSET " + builder.param(QByteArray::number(*query.limit - 1)) + "::bigint LIMIT 1)";
    return "(" + last + " IS NULL OR " + key + " <= " + last + ")";
}

QByteArray limitedRows(Builder &builder, const QByteArray &quotedSchema, const docdb::Query &query,
                       const QByteArray &where)
{
    if (query.orderBy.size() != 1 || query.orderBy.first().field != creationTimeField || !query.limit
        || *query.limit <= 0)
        return {};
    for (const docdb::FieldFilter &filter : query.filters) {
        if (filter.op != FilterOp::Equal || !plain(filter.value) || filter.field.contains(QLatin1Char('.'))
            || filter.field.startsWith(QLatin1Char('$')))
            return {};
    }
    const bool descending = query.orderBy.first().descending;
    const QByteArray key = "(" + quotedSchema + ".sort_text(d.data, 'createdAt') COLLATE \"C\")";
    const QByteArray last = "(SELECT " + key + " FROM " + quotedSchema + ".documents d WHERE " + where + " AND " + key
        + " IS NOT NULL ORDER BY " + key + (descending ? " DESC" : " ASC") + " OFFSET "
        + builder.param(QByteArray::number(*query.limit - 1)) + "::bigint LIMIT 1)";
    const QByteArray within = descending ? key + " >= coalesce(" + last + ", '')"
                                         : key + " IS NOT NULL AND (" + last + " IS NULL OR " + key + " <= " + last + ")";
    return "(" + key + " IS NULL) UNION ALL SELECT d.path, d.revision, %READ% FROM " + quotedSchema
        + ".documents d WHERE " + where + " AND " + within;
}

} // namespace

NarrowedQuery narrowedQuery(const QByteArray &quotedSchema, const docdb::Query &query, const QSet<QString> &fields)
{
    Builder builder(quotedSchema);
    NarrowedQuery narrowed;
    QByteArray where = "d.collection = " + builder.param(query.collectionPath.toUtf8()) + " AND d.data IS NOT NULL";
    for (const docdb::FieldFilter &filter : query.filters) {
        const QByteArray condition = builder.condition(filter);
        if (!condition.isEmpty())
            where += " AND " + condition;
    }
    if (const QByteArray equal = builder.equalities(); !equal.isEmpty())
        where += " AND " + equal;
    QByteArray read = "NULL::text";
    if (!fields.isEmpty()) {
        QByteArray names = "[";
        for (const QString &field : fields) {
            if (names.size() > 1)
                names += ',';
            names += valueJson(Value(field));
        }
        names += ']';
        read = "jsonb_build_object('$map', (SELECT coalesce(jsonb_object_agg(e.key, e.value), '{}') FROM jsonb_each("
            + QByteArray(topLevel) + ") e WHERE e.key IN (SELECT jsonb_array_elements_text(" + builder.param(names)
            + "::jsonb))))::text";
    }
    QByteArray rows = "SELECT d.path, d.revision, " + read + " AS fields FROM " + quotedSchema + ".documents d WHERE "
        + where;
    if (const QByteArray limited = limitedRows(builder, quotedSchema, query, where); !limited.isEmpty())
        rows += " AND " + QByteArray(limited).replace("%READ%", read);
    else if (const QByteArray page = serverTimePage(builder, quotedSchema, query, where); !page.isEmpty())
        rows += " AND " + page;
    // The latest change in the same snapshot: every later change is after it.
    narrowed.sql = "SELECT b.last, q.path, q.revision, q.fields FROM (SELECT coalesce(max(seq), 0) AS last FROM "
        + quotedSchema + ".changes) b LEFT JOIN LATERAL (" + rows + ") q ON true";
    narrowed.params = builder.takeParams();
    return narrowed;
}

std::optional<NarrowedQuery> summedQuery(const QByteArray &quotedSchema, const docdb::Query &query,
                                         const QList<docdb::AggregateSum> &sums)
{
    if (!query.orderBy.isEmpty() || query.limit)
        return std::nullopt;
    Builder builder(quotedSchema);
    QByteArray where = "d.collection = " + builder.param(query.collectionPath.toUtf8()) + " AND d.data IS NOT NULL";
    QByteArrayList undecided;
    const auto conditions = [&](const QList<docdb::FieldFilter> &filters) -> std::optional<QByteArray> {
        QByteArray all = "true";
        for (const docdb::FieldFilter &filter : filters) {
            const auto exact = builder.exactCondition(filter);
            if (!exact)
                return std::nullopt;
            all += " AND " + exact->condition;
            if (!exact->undecided.isEmpty())
                undecided.append(exact->undecided);
        }
        return all;
    };
    const auto matched = conditions(query.filters);
    if (!matched)
        return std::nullopt;
    where += " AND " + *matched;
    QByteArray select = "count(*)";
    QByteArrayList columns;
    for (const docdb::AggregateSum &sum : sums) {
        const auto part = conditions(sum.where);
        if (!part)
            return std::nullopt;
        const QByteArray v = builder.plainValue(sum.field);
        // A NaN or an infinity is stored tagged: the matcher adds it.
        undecided.append(builder.tagged(sum.field, "$double"));
        columns.append("coalesce(sum(CASE WHEN jsonb_typeof(" + v + ") = 'number' THEN " + v
                       + "::numeric END) FILTER (WHERE " + *part + "), 0)::float8");
    }
    select += ", count(*) FILTER (WHERE " + (undecided.isEmpty() ? QByteArray("false") : undecided.join(" OR ")) + ")";
    for (const QByteArray &column : columns)
        select += ", " + column;
    NarrowedQuery summed;
    summed.sql = "SELECT " + select + " FROM " + quotedSchema + ".documents d WHERE " + where;
    summed.params = builder.takeParams();
    return summed;
}

} // namespace server
