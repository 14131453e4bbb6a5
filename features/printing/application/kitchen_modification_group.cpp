/*
 * Splits a kitchen detail text into an item and its parenthesised tag, then picks the group, the
 * title and the sort order from the tag.
 */
#include "kitchen_modification_group.h"

#include "features/printing/application/thermal_printer_codec.h"

#include <QRegularExpression>
#include <QStringList>

namespace printing {

std::optional<KitchenModificationGroup> extractKitchenModificationGroup(const QString &text)
{
    // The first part is greedy, so the last tag preceded by white space is the one taken.
    static const QRegularExpression tagged(QStringLiteral("^(.*)\\s+\\(([^()]+)\\)(.*)$"));
    const auto match = tagged.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    QStringList parts;
    // Text after the tag belongs to the item too: "BACON (PLANCHA) X2" gives "BACON X2".
    for (const auto &part : {match.captured(1).trimmed(), match.captured(3).trimmed()}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    const QString item = parts.join(u' ').trimmed();
    const QString tag = match.captured(2).trimmed();
    if (item.isEmpty() || tag.isEmpty())
        return std::nullopt;

    KitchenModificationGroup group;
    const QString upper = tag.toUpper();
    // The plancha test comes first and wins when a tag contains both words.
    if (upper.contains(QStringLiteral("PLANCHA"))) {
        group = {QStringLiteral("plancha"), QStringLiteral("MODIFICATIONS PLANCHA"), {}, 0};
    } else if (upper.contains(QStringLiteral("SND")) || upper.contains(QStringLiteral("SANDWICH"))) {
        group = {QStringLiteral("sandwich"), QStringLiteral("MODIFICATIONS SANDWICH"), {}, 1};
    } else {
        // The key is the upper-case tag, so "(Grill)" and "(GRILL)" fall into the same group.
        group = {upper, QStringLiteral("MODIFICATIONS ") + ThermalPrinterCodec::normalize(tag), {}, 2};
    }
    group.item = ThermalPrinterCodec::normalize(item);
    return group;
}

} // namespace printing
