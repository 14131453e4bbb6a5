/*
 * Records which lines of a takeaway order were delivered and when the whole order left. Each
 * action looks the session up, answers a refusal text if it does not qualify, and otherwise passes
 * a change to the controller's mutateTable and awaits it before answering. Ticking and confirming
 * pull against each other: a tick change clears the confirmation, while confirming fills in the
 * ticks and sets it.
 */
#include "room_order_delivery_actions.h"

#include "core/time/clock.h"
#include "features/orders/domain/money.h"

#include <QStringList>

namespace orders {

namespace {

const QString kNotFound = QStringLiteral("Commande introuvable.");
const QString kTakeawayOnly = QStringLiteral("Seules les commandes a emporter peuvent etre livrees.");

// Why the session cannot be delivered, or nothing.
std::optional<QString> deliveryRefusal(const std::optional<RoomTableState> &state)
{
    // Tested first, because the next check reads the session.
    if (!state)
        return kNotFound;
    if (state->sessionKind != OrderSessionKind::takeaway)
        return kTakeawayOnly;
    return std::nullopt;
}

// A QSet has no stable order; sorting makes equal sets give equal stored lists.
QStringList sortedIds(const QSet<QString> &ids)
{
    QStringList sorted(ids.cbegin(), ids.cend());
    sorted.sort();
    return sorted;
}

// Lines with a blank id are left out, so they can be neither ticked by id nor stored as delivered
// by these actions.
QSet<QString> trackableLineIds(const RoomTableState &state)
{
    QSet<QString> ids;
    for (const RoomOrderLine &line : state.deliveryTrackableLines()) {
        const QString id = line.id.trimmed();
        if (!id.isEmpty())
            ids.insert(id);
    }
    return ids;
}

// Every tick withdraws a confirmation: the status then follows the ticks alone.
RoomTableState withTicks(const RoomTableState &state, const QSet<QString> &ids, const QDateTime &now)
{
    return state.copyWith({.deliveryLineIds = sortedIds(ids),
                           .clearDeliveredAt = true,
                           .clearDeliveredByDeviceId = true,
                           .updatedAt = now});
}

} // namespace

RoomOrderDeliveryActions::RoomOrderDeliveryActions(std::shared_ptr<RoomOrderController> controller)
    : m_core(std::move(controller))
{
}

QCoro::Task<QString> RoomOrderDeliveryActions::setDeliveryLineChecked(bool checked, QString lineId, QString tableId)
{
    // A copy held by the coroutine, so that nothing after a suspension reads a member of this
    // object, which may be gone by then.
    const RoomOrderActionsCore core = m_core;
    auto lookup = core.findTable(tableId);
    const std::optional<RoomTableState> local = co_await lookup;
    // A missing session is refused here, so local can be dereferenced from here on.
    if (const auto refusal = deliveryRefusal(local))
        co_return *refusal;
    const QString id = lineId.trimmed();
    if (id.isEmpty() || !trackableLineIds(*local).contains(id))
        co_return QStringLiteral("Article introuvable.");

    const std::shared_ptr<const core::Clock> clock = core.clock();
    // Starts from the ticks of the session it is given and touches one id: with {a} stored,
    // ticking b gives {a, b}. Working on a set makes a repeated run harmless.
    RoomOrderActionsCore::Change change = [clock, checked, id](const RoomTableState &state) {
        QSet<QString> ids = state.normalizedDeliveryLineIds();
        if (checked)
            ids.insert(id);
        else
            ids.remove(id);
        return withTicks(state, ids, clock->now());
    };
    auto write = core.controller().mutateTable(tableId, QStringLiteral("toggle_delivery_line"), std::move(change));
    co_await write;
    co_return checked ? QStringLiteral("Article marque livre.") : QStringLiteral("Article remis a livrer.");
}

QCoro::Task<QString> RoomOrderDeliveryActions::setAllDeliveryLines(bool checked, QString tableId)
{
    const RoomOrderActionsCore core = m_core;
    auto lookup = core.findTable(tableId);
    const std::optional<RoomTableState> local = co_await lookup;
    if (const auto refusal = deliveryRefusal(local))
        co_return *refusal;

    const std::shared_ptr<const core::Clock> clock = core.clock();
    // The ids come from the session passed to the change, not from the local copy, so a line added
    // on another device is ticked as well. Unchecking stores an empty list.
    RoomOrderActionsCore::Change change = [clock, checked](const RoomTableState &state) {
        return withTicks(state, checked ? trackableLineIds(state) : QSet<QString>(), clock->now());
    };
    auto write = core.controller().mutateTable(tableId, QStringLiteral("toggle_delivery_all"), std::move(change));
    co_await write;
    co_return checked ? QStringLiteral("Tous les articles sont coches.") : QStringLiteral("Livraison remise a zero.");
}

QCoro::Task<QString> RoomOrderDeliveryActions::confirmDelivery(QString tableId)
{
    const RoomOrderActionsCore core = m_core;
    auto lookup = core.findTable(tableId);
    const std::optional<RoomTableState> local = co_await lookup;
    if (const auto refusal = deliveryRefusal(local))
        co_return *refusal;
    // Settlement is asked for before the ticks: an order that is still open and also unticked
    // answers closeRequired, not the text about ticking. A remainder up to kMoneyTolerance counts
    // as paid.
    if (!local->isClosed || local->remainingTotal() > kMoneyTolerance)
        co_return closeRequired;
    if (!local->isFullyDelivered())
        co_return QStringLiteral("Veuillez cocher tous les articles avant de confirmer la livraison.");

    const std::shared_ptr<const core::Clock> clock = core.clock();
    const QString deviceId = core.localDeviceId();
    RoomOrderActionsCore::Change change = [clock, deviceId](const RoomTableState &state) {
        // Read once, so that deliveredAt and updatedAt are the same instant.
        const QDateTime now = clock->now();
        // Does not go through withTicks, which would clear the confirmation being set. The tick
        // list is replaced by the ids of all trackable lines of the session passed in.
        return state.copyWith({.deliveryLineIds = sortedIds(trackableLineIds(state)),
                               .deliveredAt = now,
                               .deliveredByDeviceId = deviceId,
                               .updatedAt = now});
    };
    auto write = core.controller().mutateTable(tableId, QStringLiteral("confirm_delivery"), std::move(change));
    co_await write;
    co_return QStringLiteral("Livraison confirmee.");
}

} // namespace orders
