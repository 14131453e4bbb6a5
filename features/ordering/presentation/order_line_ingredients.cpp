/*
 * Runs the ingredient change on one order line: it gathers the constituents of the line and of its
 * mandatory supplements, turns them into adjustment candidates, lets the user choose in an
 * overlay, asks how many articles are concerned, then hands the write to the scheduled print
 * guard. The page guard is checked after the catalog load and after each overlay, since the page
 * may have closed meanwhile. Dismissing an overlay or choosing zero ends the run with nothing
 * written.
 */
#include "order_line_actions.h"

#include "ingredient_sheet_model.h"

#include "features/catalog/application/catalog_providers.h"
#include "features/orders/application/room_order_catalog_actions.h"
#include "platform/state/provider_container.h"

namespace ordering {

// The line's own group comes first and is present even without constituents; a supplement's group
// is added only when its catalog item has some. The key prefixes keep a line and a supplement with
// the same item id apart.
QCoro::Task<QList<ConstituentGroup>> OrderLineActions::loadConstituentGroups(
    std::shared_ptr<catalog::CatalogStore> repository, orders::RoomOrderLine line)
{
    QList<ConstituentGroup> groups{{QStringLiteral("line:") + line.itemId, line.displayName(), line.constituents}};
    QHash<QString, QList<catalog::CatalogItem>> categories;
    for (const auto &supplement : line.mandatorySupplements()) {
        if (!categories.contains(supplement.categoryId)) {
            try {
                categories.insert(supplement.categoryId, co_await repository->fetchItems(supplement.categoryId));
            } catch (...) {
                // A failed fetch is stored as an empty list, so the other groups still load and a
                // second supplement of this category does not fetch again.
                categories.insert(supplement.categoryId, {});
            }
        }
        for (const auto &item : categories.value(supplement.categoryId))
            if (item.id == supplement.itemId && !item.constituents.isEmpty())
                groups.append({QStringLiteral("mandatory:") + supplement.itemId, supplement.displayNameWithPrefix(),
                               item.constituents});
    }
    co_return groups;
}

QCoro::Task<void> OrderLineActions::runIngredients(QString lineId)
{
    const auto guard = m_page.guard;
    const auto stored = storedLine(lineId);
    if (!stored)
        co_return;
    const orders::RoomOrderLine line = *stored;
    const auto groups = co_await loadConstituentGroups(m_page.container()->read(catalog::catalogRepositoryProvider), line);
    const auto candidates = ingredientAdjustmentCandidates(line, groups);
    if (candidates.isEmpty() || !guard.isMounted())
        co_return;
    // The overlay receives a bare pointer, so this shared pointer must live until the result has
    // been read below.
    const auto sheet = std::make_shared<IngredientSheetModel>(candidates);
    QVariantMap properties;
    properties.insert(QStringLiteral("sheet"), QVariant::fromValue<QObject *>(sheet.get()));
    const auto overlayKind = OrderKinds::Overlay::Ingredients;
    const auto answer = co_await m_page.overlays()->ask(overlayKind, properties);
    const auto adjustments = sheet->result();
    if (!answer || adjustments.isEmpty() || !guard.isMounted())
        co_return;
    qint64 applyQuantity = 1;
    if (line.quantity > 1) {
        // Starts from the supplement prompt and overwrites three entries; the question, the bounds
        // and the zero line stay those of supplements.
        auto prompt = supplementApplyProperties(line.quantity);
        prompt.insert(QStringLiteral("title"), QStringLiteral("Appliquer la modification ingredient"));
        prompt.insert(QStringLiteral("valueLine"),
                      QStringLiteral("La modification ingredient sera appliquee sur %1 article(s)."));
        prompt.insert(QStringLiteral("zeroAction"), QStringLiteral("Annuler la modification"));
        const auto countKind = OrderKinds::Overlay::ApplySupplementCount;
        const auto count = co_await m_page.overlays()->ask(countKind, prompt);
        if (!count || count->toInt() == 0 || !guard.isMounted())
            co_return;
        applyQuantity = std::min<qint64>(count->toInt(), line.quantity);
    }
    const auto controller = m_page.services().controller;
    const QString tableId = m_page.tableId;
    const std::function<QCoro::Task<void>()> change = [controller, adjustments, lineId, tableId,
                                                       applyQuantity]() -> QCoro::Task<void> {
        orders::RoomOrderCatalogActions actions(controller);
        co_await actions.adjustIngredientsOnLine(adjustments, lineId, tableId, applyQuantity);
    };
    co_await m_page.runWithScheduledPrintGuard(change);
}

} // namespace ordering
