#include "aggregate.h"

#include "cloud_error.h"

namespace docdb {

void checkSumFields(const QStringList &fields)
{
    if (fields.size() > maxAggregateSums)
        throw CloudError::store(codes::invalidArgument,
                                QStringLiteral("Trop de sommes demandees (%1 au plus).").arg(maxAggregateSums));
    for (const QString &field : fields) {
        if (field.isEmpty() || field.contains(QLatin1Char('.')) || field.startsWith(QLatin1String("__")))
            throw CloudError::store(codes::invalidArgument, QStringLiteral("Champ de somme invalide : \"%1\".").arg(field));
    }
}

void addToAggregate(AggregateAnswer &answer, const Map &data, const QStringList &sumFields)
{
    ++answer.count;
    for (const QString &field : sumFields) {
        const auto found = data.constFind(field);
        double &sum = answer.sums[field];
        if (found != data.constEnd() && found->isNumber())
            sum += found->toDouble();
    }
}

AggregateAnswer aggregateOf(const QList<DocumentSnapshot> &answer, const QStringList &sumFields)
{
    AggregateAnswer result;
    for (const QString &field : sumFields)
        result.sums.insert(field, 0.0);
    for (const DocumentSnapshot &document : answer)
        addToAggregate(result, document.data, sumFields);
    return result;
}

} // namespace docdb
