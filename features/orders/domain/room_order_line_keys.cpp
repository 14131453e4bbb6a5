/*
 * Writes the content of a line as one text, so that two lines can be compared or hashed by a
 * single string. Lists are turned into sorted texts first, then joined with the plain fields in a
 * fixed order. Grouping and product identity share this one builder and differ only in the type
 * text they hand it.
 */
#include "room_order_line_keys.h"

#include "features/orders/domain/stored_fields.h"
#include "core/format/optional_text.h"

#include <QStringList>

namespace orders {

namespace {

const QString kKeySeparator = QStringLiteral("::");

// Sorts its own copy, so the order stored on the line is not disturbed.
QString sortedJoin(QStringList texts, const QString &separator)
{
    texts.sort();
    return texts.join(separator);
}

using core::trimmedOrEmpty;

} // namespace

QString canonicalizeSupplements(const QList<RoomSelectedSupplement> &supplements, bool includedCountsZero)
{
    QStringList texts;
    for (const auto &s : supplements) {
        // At price 0, included supplements that differ only in unit price give the same key.
        const double price = includedCountsZero && s.includedInBasePrice ? 0.0 : s.unitPrice;
        texts.append(QStringList{s.categoryId, s.itemId, s.displayNameWithPrefix(),
                                 s.includedInBasePrice ? QStringLiteral("1") : QStringLiteral("0"),
                                 stored::fixed(price, 4)}
                         .join(kKeySeparator));
    }
    return sortedJoin(texts, QStringLiteral("|"));
}

QString canonicalizeIngredientAdjustments(const QList<RoomIngredientAdjustment> &adjustments)
{
    QStringList texts;
    for (const auto &a : adjustments) {
        const auto &r = a.replacement;
        // Six slots are written even without a replacement, so the fields keep their positions.
        texts.append(QStringList{a.removed.categoryId, a.removed.itemId, a.removed.displayNameWithPrefix(),
                                 r ? r->categoryId : QString(), r ? r->itemId : QString(),
                                 r ? r->displayNameWithPrefix() : QString()}
                         .join(kKeySeparator));
    }
    return sortedJoin(texts, QStringLiteral("|"));
}

// The caller chooses the type text, which may differ from the line's own type. A field added here
// makes more lines distinct, and so affects merging, display groups and the matching of
// cancellations alike.
QString roomOrderLineKey(const RoomOrderLine &line, const QString &typeText)
{
    QStringList constituents;
    for (const auto &c : line.constituents)
        constituents.append(c.categoryId + kKeySeparator + c.itemId + kKeySeparator + c.name);

    const QStringList parts{
        line.itemId,
        line.categoryId,
        line.name,
        stored::fixed(line.unitPrice, 4),
        stored::fixed(line.vatOnSite, 2),
        stored::fixed(line.vatTakeaway, 2),
        line.isPieceMode ? QStringLiteral("1") : QStringLiteral("0"),
        storageValue(line.saleMode),
        storageValue(line.course),
        typeText,
        trimmedOrEmpty(line.categoryName),
        trimmedOrEmpty(line.categoryPrefix),
        trimmedOrEmpty(line.pieceSalePrefix),
        trimmedOrEmpty(line.note),
        sortedJoin(line.printerRoles, QStringLiteral("|")),
        sortedJoin(constituents, QStringLiteral("|")),
        canonicalizeSupplements(line.selectedSupplements, true),
        canonicalizeSupplements(line.removedConstituents, false),
        canonicalizeIngredientAdjustments(line.ingredientAdjustments),
    };
    return parts.join(QStringLiteral("||"));
}

QString roomOrderLineProductIdentityKey(const RoomOrderLine &line)
{
    // The type is fixed to product, so the line's real type has no effect on the key.
    return roomOrderLineKey(line, storageValue(RoomOrderLineType::product));
}

QString roomOrderLineGroupingKey(const RoomOrderLine &line)
{
    return roomOrderLineKey(line, storageValue(line.lineType));
}

} // namespace orders
