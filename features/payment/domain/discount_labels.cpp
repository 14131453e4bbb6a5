/*
 * Builds the French texts that describe a discount: its label with a reason, the joined label of
 * several discounts, the list of gifted items and the message after a percentage. The functions
 * hold no state and work on trimmed text where labels are joined, so blank parts leave no stray
 * separator.
 */
#include "discount_labels.h"

#include <QStringList>

namespace payment::discounts {

QString discountLabel(const QString &base, const std::optional<QString> &reason)
{
    const QString trimmedReason = reason.value_or(QString()).trimmed();
    return trimmedReason.isEmpty() ? base.trimmed() : base.trimmed() + QStringLiteral(" - ") + trimmedReason;
}

QString appendDiscountLabel(const std::optional<QString> &current, const QString &addition)
{
    const QString now = current.value_or(QString()).trimmed();
    const QString added = addition.trimmed();
    if (now.isEmpty())
        return added;
    // The test looks for the text anywhere in the label: adding "Remise 10%" to "Remise 10% -
    // fidele" changes nothing.
    if (!added.isEmpty() && !now.contains(added))
        return now + QStringLiteral(" + ") + added;
    return now;
}

QString giftedItemsLabel(const QList<orders::RoomOrderLine> &lines, const QMap<QString, qint64> &quantities)
{
    QStringList entries;
    for (const auto &line : lines) {
        // A line absent from the map counts as 0 and is left out.
        const qint64 quantity = quantities.value(line.id, 0);
        if (quantity > 0)
            entries.append(line.displayName() + QStringLiteral(" x") + QString::number(quantity));
    }
    if (entries.isEmpty())
        return QStringLiteral("Article offert");
    // Five gifted lines give "A x1, B x2, C x1, +2"; the last number counts lines, not pieces.
    QString label = entries.mid(0, 3).join(QStringLiteral(", "));
    if (entries.size() > 3)
        label += QStringLiteral(", +") + QString::number(entries.size() - 3);
    return label;
}

double lineUnitTotal(const orders::RoomOrderLine &line)
{
    // The result is not rounded: 10.00 for 3 pieces gives 3.333..., so rounding belongs after
    // multiplying by a quantity.
    return line.quantity > 0 ? line.total() / double(line.quantity) : 0.0;
}

QString discountResultMessage(const QString &message, double typed, double max)
{
    if (typed > max)
        return message + QStringLiteral(" Remise limitee a ") + QString::number(max, 'f', 0) +
               QStringLiteral("% selon les reglages.");
    return message;
}

} // namespace payment::discounts
