/*
 * Counts the documents of a query's answer and adds up named sums over them. An AggregateSums
 * validates its request while it is constructed; aggregateOf() then starts from empty() and passes
 * each document through add(). m_sums and m_parts run in parallel: entry i of one belongs to entry
 * i of the other.
 */
#include "aggregate.h"

#include "cloud_error.h"

namespace docdb {

namespace {

bool plainName(const QString &name)
{
    // "total" passes; an empty name, "a.b" and "__x" do not.
    return !name.isEmpty() && !name.contains(QLatin1Char('.')) && !name.startsWith(QLatin1String("__"));
}

} // namespace

QList<AggregateSum> plainSums(const QStringList &fields)
{
    QList<AggregateSum> sums;
    for (const QString &field : fields)
        sums.append(AggregateSum{field, field});
    return sums;
}

void checkSumFields(const QStringList &fields)
{
    if (fields.size() > maxAggregateSums)
        throw CloudError::store(codes::invalidArgument,
                                QStringLiteral("Trop de sommes demandees (%1 au plus).").arg(maxAggregateSums));
    for (const QString &field : fields) {
        if (!plainName(field))
            throw CloudError::store(codes::invalidArgument, QStringLiteral("Champ de somme invalide : \"%1\".").arg(field));
    }
}

void checkSums(const QString &collectionPath, const QList<AggregateSum> &sums)
{
    // Built only to be thrown away: the constructor does the checking.
    AggregateSums(collectionPath, sums);
}

AggregateSums::AggregateSums(const QString &collectionPath, QList<AggregateSum> sums) : m_sums(std::move(sums))
{
    QStringList names;
    QStringList fields;
    for (const AggregateSum &sum : m_sums) {
        // Names key the answer, so a repeated one would mix two sums in one total. Fields may
        // repeat, as in two sums of "total" with different filters.
        if (names.contains(sum.name))
            throw CloudError::store(codes::invalidArgument, QStringLiteral("Somme demandee deux fois : \"%1\".").arg(sum.name));
        names.append(sum.name);
        fields.append(sum.field);
    }
    checkSumFields(names);
    checkSumFields(fields);
    for (const AggregateSum &sum : m_sums) {
        // Throws for a bad field path.
        m_parts.append(sum.where.isEmpty() ? nullptr
                                           : std::make_shared<const QueryMatcher>(Query{collectionPath, sum.where}));
    }
}

QSet<QString> AggregateSums::topLevelFields() const
{
    QSet<QString> fields;
    for (qsizetype i = 0; i < m_sums.size(); ++i) {
        fields.insert(m_sums[i].field);
        // add() also runs the filters, so a reduced document must keep their fields.
        if (m_parts[i])
            fields.unite(m_parts[i]->topLevelFields());
    }
    return fields;
}

AggregateAnswer AggregateSums::empty() const
{
    AggregateAnswer answer;
    for (const AggregateSum &sum : m_sums)
        answer.sums.insert(sum.name, 0.0);
    return answer;
}

void AggregateSums::add(AggregateAnswer &answer, const Map &data) const
{
    ++answer.count;
    for (qsizetype i = 0; i < m_sums.size(); ++i) {
        const AggregateSum &sum = m_sums[i];
        // Looked up before the filter, so that a sum no document passes still has its entry. With
        // totals 5 and "7", the count is 2 and the sum 5.
        double &total = answer.sums[sum.name];
        if (m_parts[i] && !m_parts[i]->matches(data))
            continue;
        const auto found = data.constFind(sum.field);
        if (found != data.constEnd() && found->isNumber())
            total += found->toDouble();
    }
}

AggregateAnswer aggregateOf(const QList<DocumentSnapshot> &answer, const AggregateSums &sums)
{
    AggregateAnswer result = sums.empty();
    for (const DocumentSnapshot &document : answer)
        sums.add(result, document.data);
    return result;
}

AggregateAnswer aggregateOf(const QList<DocumentSnapshot> &answer, const QStringList &sumFields)
{
    // Plain sums have no filter, so no matcher is built and the empty path goes unused.
    return aggregateOf(answer, AggregateSums(QString(), plainSums(sumFields)));
}

} // namespace docdb
