/*
 * Changes the optional supplements of one order line. It loads the options the catalog offers,
 * lets the user edit the selection in a sheet, and asks how many articles it applies to when the
 * line holds several. The line's send status then decides the write: a pending line is replaced by
 * new copies in a single table change, while a line already sent stays untouched and receives
 * correction lines after a confirmation. An unchanged selection, a dismissed overlay or a zero
 * count writes nothing.
 */
#include "order_line_actions.h"

#include "line_supplements.h"
#include "supplements_sheet_model.h"

#include "features/catalog/application/catalog_providers.h"
#include "features/orders/application/room_order_controller.h"
#include "features/orders/application/room_order_catalog_actions.h"
#include "features/orders/domain/room_order_line_rules.h"
#include "platform/state/provider_container.h"

namespace ordering {

namespace {

// The line changed since the sheet opened: the replacement writes nothing.
struct LineNoLongerPending : std::exception {
    const char *what() const noexcept override { return "line no longer pending"; }
};

// Takes the line out of the table and appends its replacements at the end, so they lose its place:
// with lines A, B, C and B replaced by two copies, the result is A, C, B1, B2. Throwing instead of
// returning a state is how the caller learns that nothing may be written.
orders::RoomTableState replacedLine(const orders::RoomTableState &state, const QString &lineId,
                            const QList<orders::RoomSelectedSupplement> &result, qint64 applyQuantity)
{
    QList<orders::RoomOrderLine> lines;
    std::optional<orders::RoomOrderLine> stored;
    for (const auto &line : state.lines) {
        if (line.id == lineId && !stored)
            stored = line;
        else
            lines.append(line);
    }
    // Checked on the state given to the change, not on the line read before the overlays: it may
    // have been sent or removed while the sheet was open.
    if (!stored || stored->sendStatus != orders::RoomLineSendStatus::pending ||
        stored->lineType != orders::RoomOrderLineType::product)
        throw LineNoLongerPending();
    // The count is bounded again by the quantity found now: 3 chosen on a line that has since
    // dropped to 2 applies to 2. Each copy gets a fresh id, so the old line id no longer names
    // anything these copies hold.
    for (const auto &copy : replacedPendingLines(*stored, result, std::min(applyQuantity, stored->quantity)))
        lines.append(copy.copyWith({.id = orders::newRoomOrderLineId()}));
    return state.copyWith({.lines = lines});
}

// The question arrives with its number filled in, whereas the value line still carries its %1
// placeholder when it goes to the overlay. Zero is always allowed as the minimum, and callers
// treat it as a cancellation.
QVariantMap promptProperties(const QString &title, const QString &question, qint64 maximum,
                                 const QString &valueLine, const QString &zeroLine, const QString &zeroAction)
{
    return {{QStringLiteral("title"), title},         {QStringLiteral("question"), question},
            {QStringLiteral("maximum"), maximum},     {QStringLiteral("minimum"), 0},
            {QStringLiteral("valueLine"), valueLine}, {QStringLiteral("zeroLine"), zeroLine},
            {QStringLiteral("zeroAction"), zeroAction}, {QStringLiteral("closeLabel"), QStringLiteral("Fermer")}};
}

} // namespace

// Categories are filtered before their items are fetched, which spares a fetch for those that
// offer no supplements. Nothing is caught here, so one failing fetch ends the whole load with its
// exception.
QCoro::Task<QList<orders::RoomSelectedSupplement>> OrderLineActions::loadAvailableSupplementOptions(
    std::shared_ptr<catalog::CatalogStore> repository, std::optional<catalog::CatalogRules> rules,
    orders::RoomOrderSaleMode saleMode)
{
    QList<orders::RoomSelectedSupplement> options;
    const auto categories = co_await repository->fetchCategories();
    for (const auto &category : categories) {
        if (!offersSupplements(category))
            continue;
        const auto items = co_await repository->fetchItems(category.id);
        for (const auto &item : items)
            if (isOfferedSupplement(item))
                options.append(supplementOption(category, item, resolveSupplementUnitPrice(category, item, rules, saleMode)));
    }
    co_return options;
}

// The ingredient prompt is built from this map too, so a change to the question, the zero line or
// the bounds shows in both dialogs.
QVariantMap OrderLineActions::supplementApplyProperties(qint64 quantity)
{
    return promptProperties(QStringLiteral("Appliquer les supplements"),
                                QStringLiteral("Cette ligne contient %1 article(s). Choisissez sur combien appliquer la "
                                               "modification. 0 annule.")
                                    .arg(quantity),
                                quantity, QStringLiteral("La modification sera appliquee sur %1 article(s)."),
                                QStringLiteral("Aucune modification ne sera appliquee."),
                                QStringLiteral("Annuler l ajout"));
}

QCoro::Task<void> OrderLineActions::runSupplements(QString lineId)
{
    const auto guard = m_page.guard;
    const auto s = m_page.services();
    const QString tableId = m_page.tableId;
    // The stored line the card's id names: its quantity bounds the prompt.
    const auto stored = storedLine(lineId);
    if (!stored)
        co_return;
    const orders::RoomOrderLine line = *stored;
    const auto rulesValue = m_page.container()->read(catalog::catalogRulesStreamProvider);
    // Rules that have not arrived are passed on as absent, and the price is then resolved without
    // them.
    const std::optional<catalog::CatalogRules> rules =
        rulesValue.valueOrNull() ? std::optional(*rulesValue.valueOrNull()) : std::nullopt;
    const auto options =
        co_await loadAvailableSupplementOptions(m_page.container()->read(catalog::catalogRepositoryProvider), rules, line.saleMode);
    // Shown before the mount check because the message function makes that check itself.
    if (options.isEmpty()) {
        s.show(QStringLiteral("Aucun supplement disponible."));
        co_return;
    }
    if (!guard.isMounted())
        co_return;
    // The sheet starts from the line's current optional supplements, the same list the result is
    // compared with afterwards. The shared pointer keeps it alive while the overlay uses the bare
    // pointer.
    const auto sheet = std::make_shared<SupplementsSheetModel>(line.mergedDisplayName(), options, line.optionalSupplements());
    QVariantMap properties;
    properties.insert(QStringLiteral("sheet"), QVariant::fromValue<QObject *>(sheet.get()));
    const auto overlayKind = OrderKinds::Overlay::ManageSupplements;
    const auto answer = co_await m_page.overlays()->ask(overlayKind, properties);
    if (!answer || !guard.isMounted())
        co_return;
    const auto result = sheet->result();
    if (sameSupplements(line.optionalSupplements(), result))
        co_return;
    qint64 applyQuantity = 1;
    if (line.quantity > 1) {
        const auto countKind = OrderKinds::Overlay::ApplySupplementCount;
        const auto count = co_await m_page.overlays()->ask(countKind, supplementApplyProperties(line.quantity));
        if (!count || count->toInt() == 0 || !guard.isMounted())
            co_return;
        // Keeps the count within the line read at the start: an answer of 5 on a line of 3 gives
        // 3.
        applyQuantity = std::min<qint64>(count->toInt(), line.quantity);
    }
    // This branch relies on the status read before the overlays, so the change checks the status
    // again when it runs.
    if (line.sendStatus == orders::RoomLineSendStatus::pending) {
        // One change: the line read inside it is replaced by its copies, or nothing is written.
        const orders::RoomOrderController::Change change = [lineId, result, applyQuantity](const orders::RoomTableState &state) {
            return replacedLine(state, lineId, result, applyQuantity);
        };
        // A line that is no longer a pending product ends the run quietly; other exceptions go on
        // to the caller.
        try {
            co_await s.controller->mutateTable(tableId, QStringLiteral("add_manual_line"), change);
        } catch (const LineNoLongerPending &) {
        }
        co_return;
    }
    const auto confirmKind = OrderKinds::Overlay::CreateCorrection;
    const QString confirmTitle = QStringLiteral("Creer une correction de supplements");
    const QString confirmText = QStringLiteral("Cette ligne a deja ete envoyee. La modification va creer une correction "
                                               "pour %1 article(s) sans toucher a la ligne deja envoyee.")
                                    .arg(applyQuantity);
    const bool yes = co_await m_page.askConfirm(confirmKind, confirmTitle, confirmText);
    if (!yes || !guard.isMounted())
        co_return;
    orders::RoomOrderCatalogActions actions(s.controller);
    // Corrections are added one after the other, each awaited before the next, so they are written
    // in the order they were built.
    for (const auto &correction : supplementAdjustmentLines(line, result, applyQuantity))
        co_await actions.addManualLine(correction, tableId);
}

} // namespace ordering
