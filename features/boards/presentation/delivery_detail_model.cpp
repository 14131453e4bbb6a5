/*
 * Turns one order into the map that a delivery detail view shows, and sends its ticks and
 * confirmation to the order actions. Setting an id or handing over a copy leads to follow, which
 * subscribes to that order; a change then runs refresh, which rebuilds the map and signals only
 * when it differs. The actions run as coroutines whose answers come back as messages or as the
 * close-required signal.
 */
#include "delivery_detail_model.h"

#include "board_providers.h"
#include "delivery_page_model.h"
#include "session_board_model.h"

#include "core/widgets/kit/page_kit.h"
#include "core/widgets/kit/snack_bar_messenger.h"
#include "features/orders/application/room_order_delivery_actions.h"
#include "features/orders/application/room_order_providers.h"
#include "features/orders/domain/room_table_state_labels.h"
#include "platform/state/provider_container.h"

namespace boards {

using orders::RoomDeliveryStatus;
using orders::RoomOrderDeliveryActions;
using orders::RoomTableState;

namespace {

// The actions object is taken by value so that it lives in the coroutine's frame until the awaited
// call ends. The model may be destroyed meanwhile, hence the QPointer tested after the wait.
QCoro::Task<void> confirmAndAnswer(QPointer<DeliveryDetailModel> self, RoomOrderDeliveryActions actions, QString id)
{
    auto confirming = actions.confirmDelivery(id);
    const QString answer = co_await confirming;
    if (!self)
        co_return;
    // This answer is a marker, not a text to show: it asks for the dialog, while other answers go
    // to the snack bar.
    if (answer == RoomOrderDeliveryActions::closeRequired)
        emit self->closeRequiredDialogRequested();
    else
        self->showMessage(answer);
}

} // namespace

void DeliveryDetailModel::setOrderId(const QString &id)
{
    if (id == m_orderId)
        return;
    m_orderId = id;
    // The copy belongs to the former id; kept, it would be shown under the new one whenever the
    // live list lacks that order.
    m_order.reset();
    emit orderIdChanged();
    follow();
}

void DeliveryDetailModel::showOrder(const RoomTableState &order)
{
    // Compared before m_orderId is overwritten. With the same id the copy is still taken, since
    // its content may differ.
    const bool idChanged = order.id != m_orderId;
    m_orderId = order.id;
    m_order = order;
    if (idChanged)
        emit orderIdChanged();
    follow();
}

void DeliveryDetailModel::scopeAttached()
{
    follow();
}

// Without a container it does nothing; scopeAttached calls it again, so an id set earlier is
// picked up then. The direct refresh shows the current state without waiting for a change.
void DeliveryDetailModel::follow()
{
    auto *providers = container();
    if (!providers)
        return;
    m_subscription = providers->listen(orders::roomTableProvider(m_orderId), [this](const auto &) { refresh(); });
    refresh();
}

void DeliveryDetailModel::refresh()
{
    // m_order is renewed even when the map comes out equal, so the button and tick handlers work
    // on the latest state although no signal goes out.
    if (auto live = container()->read(orders::roomTableProvider(m_orderId)))
        m_order = std::move(live);
    QVariantMap detail = m_order ? buildDetail(*m_order) : QVariantMap{};
    if (detail == m_detail)
        return;
    m_detail = std::move(detail);
    emit detailChanged();
}

QVariantMap DeliveryDetailModel::buildDetail(const RoomTableState &order) const
{
    const RoomDeliveryStatus status = order.deliveryStatus();
    const bool settled = isSettledForDelivery(order);
    QVariantList chips{
        chip(QStringLiteral("payments"), settled ? QStringLiteral("Payee") : QStringLiteral("Non soldee"), {},
             settled ? QStringLiteral("green") : QStringLiteral("red")),
        order.isClosed ? chip(QStringLiteral("lock"), QStringLiteral("Commande cloturee"), {}, QStringLiteral("green"))
                       : chip(QStringLiteral("lockOpen"), QStringLiteral("Commande ouverte"), {}, QStringLiteral("amber"))};
    if (order.hasMixedPayments())
        chips.append(chip(QStringLiteral("split"), QStringLiteral("Paiement mixte"), {}, QStringLiteral("teal")));
    const QSet<QString> ticked = order.normalizedDeliveryLineIds();
    QVariantList lines;
    for (const orders::RoomOrderLine &line : order.deliveryTrackableLines()) {
        lines.append(QVariantMap{{QStringLiteral("id"), line.id},
                                 {QStringLiteral("name"), line.displayName()},
                                 {QStringLiteral("quantityText"), QStringLiteral("Quantite ") + QString::number(line.quantity)},
                                 {QStringLiteral("totalText"), amountText(line.total()) + QStringLiteral(" EUR")},
                                 {QStringLiteral("ticked"), ticked.contains(line.id)}});
    }
    // The same test decides in pressMain, so the label and what the button does must stay tied to
    // it.
    const bool confirmForm = offersDeliveryConfirmation(order);
    return {{QStringLiteral("title"), orders::sessionTitleWithDate(order)},
            {QStringLiteral("subtitle"), deliverySubtitle(order)},
            {QStringLiteral("status"), deliveryStatusName(status)},
            {QStringLiteral("pillText"), deliveryPillText(status)},
            {QStringLiteral("chips"), chips},
            {QStringLiteral("lines"), lines},
            {QStringLiteral("ticksEnabled"), status != RoomDeliveryStatus::delivered},
            {QStringLiteral("confirmForm"), confirmForm},
            {QStringLiteral("mainLabel"),
             confirmForm ? QStringLiteral("Confirmer la livraison") : QStringLiteral("Verifier avant livraison")}};
}

void DeliveryDetailModel::toggleLine(const QString &lineId, bool ticked)
{
    if (!container() || !m_order)
        return;
    // The ids are copied into the lambda, which showAnswer holds until the answer comes, so moving
    // to another order meanwhile does not touch the call. No tick is written here: it shows once
    // the followed order changes.
    showAnswer(QPointer<DeliveryDetailModel>(this),
               RoomOrderDeliveryActions(container()->read(orders::roomOrderControllerProvider)),
               [ticked, lineId, id = m_order->id](RoomOrderDeliveryActions &actions) {
                   return actions.setDeliveryLineChecked(ticked, lineId, id);
               });
}

void DeliveryDetailModel::setAll(bool ticked)
{
    if (!container() || !m_order)
        return;
    showAnswer(QPointer<DeliveryDetailModel>(this),
               RoomOrderDeliveryActions(container()->read(orders::roomOrderControllerProvider)),
               [ticked, id = m_order->id](RoomOrderDeliveryActions &actions) {
                   return actions.setAllDeliveryLines(ticked, id);
               });
}

void DeliveryDetailModel::pressMain()
{
    if (!m_order)
        return;
    if (offersDeliveryConfirmation(*m_order))
        confirm();
    else
        blocked();
}

void DeliveryDetailModel::confirm()
{
    if (!container())
        return;
    confirmAndAnswer(QPointer<DeliveryDetailModel>(this),
                     RoomOrderDeliveryActions(container()->read(orders::roomOrderControllerProvider)), m_order->id);
}

// Called from pressMain, which has made sure that m_order is set. A closed and settled order can
// only lack ticks: with 3 of 4 lines ticked it gets the message. An order still open or owing gets
// the dialog, even with its lines all ticked.
void DeliveryDetailModel::blocked()
{
    if (m_order->isClosed && isSettledForDelivery(*m_order))
        showMessage(QStringLiteral("Veuillez cocher tous les articles."));
    else
        emit closeRequiredDialogRequested();
}

void DeliveryDetailModel::openOrder()
{
    if (m_order)
        openRoomOrderPage(scope(), m_order->id);
}

void DeliveryDetailModel::showMessage(const QString &message) const
{
    if (auto *providers = container())
        providers->read(kit::snackBarMessengerProvider)->show(message);
}

} // namespace boards
