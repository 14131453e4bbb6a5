#include "payment_flow_core.h"

#include "features/orders/application/payment_actions.h"
#include "features/orders/application/room_order_actions_core.h"
#include "features/orders/application/session_lifecycle_actions.h"
#include "features/orders/domain/money.h"
#include "features/orders/domain/room_order_line_display.h"
#include "features/payment/domain/discount_labels.h"
#include "features/payment/domain/payment_method_rules.h"
#include "features/payment/domain/payment_money.h"

#include <QCoroTimer>

#include <algorithm>
#include <chrono>

namespace payment {

using orders::RoomPaymentLineAllocation;
using orders::RoomTableState;

namespace {

QString twoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}

// Clears the busy flag however the run ends.
struct BusyScope {
    explicit BusyScope(bool &flag) : flag(flag) { flag = true; }
    ~BusyScope() { flag = false; }
    bool &flag;
};

} // namespace

PaymentFlowCore::PaymentFlowCore(QString tableId, PaymentFlowServices services,
                                 std::shared_ptr<PaymentDialogHost> host)
    : m_tableId(std::move(tableId)), m_services(std::move(services)), m_host(std::move(host))
{
}

std::optional<RoomTableState> PaymentFlowCore::session() const
{
    return m_services.readSession(m_tableId);
}

CashRegisterSettings PaymentFlowCore::configuredSettings() const
{
    return m_services.settings ? m_services.settings() : CashRegisterSettings::defaults();
}

QList<CashPaymentMethod> PaymentFlowCore::configuredPaymentMethods() const
{
    const auto enabled = configuredSettings().enabledPaymentMethods();
    return enabled.isEmpty() ? CashPaymentMethod::systemMethods() : enabled;
}

RoomTableState PaymentFlowCore::currentOr(const RoomTableState &fallback) const
{
    return session().value_or(fallback);
}

QCoro::Task<void> PaymentFlowCore::settleRemaining()
{
    const auto self = shared_from_this();
    const auto order = session();
    if (!order)
        co_return;
    if (order->remainingTotal() > orders::kMoneyTolerance) {
        auto paying = self->chooseMethodAndRecord(*order, order->remainingTotal());
        co_await paying;
    } else {
        auto finalizing = self->showFinalization(*order);
        co_await finalizing;
    }
}

QCoro::Task<void> PaymentFlowCore::openKeyboardPayment()
{
    const auto self = shared_from_this();
    const auto order = session();
    if (!order)
        co_return;
    auto asking = self->m_host->askPaymentAmount(QStringLiteral("Montant encaisse"), order->remainingTotal());
    const auto typed = co_await asking;
    if (!typed || !(*typed > 0) || !self->m_host->isShown())
        co_return;
    auto paying = self->chooseMethodAndRecord(*order, *typed);
    co_await paying;
}

QCoro::Task<void> PaymentFlowCore::openItemSelection()
{
    const auto self = shared_from_this();
    const auto order = session();
    if (!order)
        co_return;
    const auto lines = orders::buildVisibleSentProductLines(order->lines, true);
    auto picking = self->m_host->showPaymentLineQuantitySheet({.actionLabel = QStringLiteral("Encaisser"),
                                                               .lines = lines,
                                                               .title = QStringLiteral("Regler des articles"),
                                                               .paidQuantities = order->paidQuantitiesByLineId(),
                                                               .showBulkActions = true});
    const auto chosen = co_await picking;
    if (!chosen || chosen->isEmpty() || !self->m_host->isShown())
        co_return;
    double amount = 0.0;
    QList<RoomPaymentLineAllocation> allocations;
    for (const auto &line : lines) {
        const qint64 quantity = chosen->value(line.id, 0);
        const double unit = discounts::lineUnitTotal(line);
        amount += unit * double(quantity);
        if (quantity > 0)
            allocations.append({.lineId = line.id, .quantity = quantity, .amount = unit * double(quantity)});
    }
    auto paying = self->chooseMethodAndRecord(*order, amount, allocations);
    co_await paying;
}

QCoro::Task<void> PaymentFlowCore::openSharePayment()
{
    const auto self = shared_from_this();
    const auto order = session();
    if (!order)
        co_return;
    const auto share = order->nextShareAmount();
    if (!share)
        co_return;
    auto paying = self->chooseMethodAndRecord(*order, *share);
    co_await paying;
}

QCoro::Task<void> PaymentFlowCore::openViewList()
{
    const auto self = shared_from_this();
    const auto order = session();
    if (!order)
        co_return;
    auto showing = self->m_host->showOrderItemsViewSheet(*order);
    co_await showing;
}

QCoro::Task<void> PaymentFlowCore::chooseMethodAndRecord(RoomTableState order, double amount,
                                                         QList<RoomPaymentLineAllocation> allocations)
{
    const auto self = shared_from_this();
    if (self->m_busy)
        co_return;
    BusyScope busy(self->m_busy);
    auto running = self->chooseMethodAndRecordOnce(std::move(allocations), std::move(order), amount);
    co_await running;
}

QCoro::Task<void> PaymentFlowCore::chooseMethodAndRecordOnce(QList<RoomPaymentLineAllocation> allocations,
                                                             RoomTableState order, double typed)
{
    const auto self = shared_from_this();
    PaymentDialogHost &host = *self->m_host;
    const double remaining = order.remainingTotal();
    double target = remaining;
    if (!allocations.isEmpty()) {
        target = 0.0;
        for (const auto &allocation : allocations)
            target += allocation.amount;
    }
    if (!(target > 0))
        target = remaining;
    const double shown = typed <= target ? typed : target;
    const double remainingAfter = round2(std::clamp(remaining - shown, 0.0, std::max(remaining, 0.0)));

    auto picking = host.askPaymentMethod(offeredPaymentMethods(self->configuredPaymentMethods(), true), shown,
                                         remainingAfter);
    const auto method = co_await picking;
    if (!method || !host.isShown())
        co_return;
    auto refusingEarly = self->paymentRefusal();
    if (const auto refusal = co_await refusingEarly) {
        host.showSnackBar(*refusal);
        co_return;
    }

    if (isCustomerAccountMethod(method->key)) {
        auto charging = self->recordPartOnCustomerAccount(allocations, shown);
        const bool charged = co_await charging;
        if (charged && host.isShown()) {
            auto after = self->afterPaymentRecorded();
            co_await after;
        }
        co_return;
    }

    double amount = typed;
    double changeDue = 0.0;
    double received = typed;
    double tip = 0.0;
    if (isCashPaymentMethod(method->key)) {
        const double due = typed <= target ? std::clamp(typed, 0.0, std::max(target, 0.0)) : target;
        auto receiving = host.showCashReceivedAmountSheet(typed > due ? typed : 0.0, due);
        const auto cash = co_await receiving;
        if (!cash || !host.isShown())
            co_return;
        const double change = round2(*cash - due);
        auto confirming = host.showCashChangeSheet(change, *cash, due);
        const bool confirmed = co_await confirming;
        if (!confirmed || !host.isShown())
            co_return;
        amount = due;
        received = *cash;
        changeDue = change;
    } else if (typed > target) {
        tip = typed - target;
        auto informing = host.showTipInfo(QStringLiteral("Surplus enregistre comme pourboire : ") + twoDecimals(tip) +
                                          QStringLiteral(" EUR."));
        co_await informing;
        if (!host.isShown())
            co_return;
        amount = target;
    }

    auto refusing = self->paymentRefusal();
    if (const auto refusal = co_await refusing) {
        if (host.isShown())
            host.showSnackBar(*refusal);
        co_return;
    }
    orders::PaymentActions payments(self->m_services.controller);
    auto recording = payments.recordPayment(self->m_tableId, allocations, method->key, method->label, amount,
                                            changeDue, received, tip);
    const QString message = co_await recording;
    if (!host.isShown())
        co_return;
    host.showSnackBar(message);
    auto after = self->afterPaymentRecorded();
    co_await after;
}

QCoro::Task<std::optional<QString>> PaymentFlowCore::paymentRefusal() const
{
    const auto live = session();
    if (live && !live->isClosed)
        co_return std::nullopt;
    // A closed ticket takes payments only from the cash register, never as a surplus here.
    auto finding = orders::RoomOrderActionsCore(m_services.controller).findTable(m_tableId);
    const auto stored = co_await finding;
    if (stored && stored->isClosed)
        co_return orders::RoomOrderActionsCore::closedOrderMessage();
    co_return QStringLiteral("Ticket introuvable.");
}

QCoro::Task<void> PaymentFlowCore::afterPaymentRecorded()
{
    const auto self = shared_from_this();
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    const auto order = self->session();
    if (!order || order->remainingTotal() > orders::kMoneyTolerance || !self->m_host->isShown())
        co_return;
    const bool autoClose = self->m_services.autoClosePaidOrders ? self->m_services.autoClosePaidOrders() : true;
    if (!autoClose) {
        self->m_host->showSnackBar(
            QStringLiteral("Ticket paye. Cloturez-le manuellement pour l envoyer vers Caisse."), 4000);
        co_return;
    }
    auto finalizing = self->showFinalization(*order);
    co_await finalizing;
}

QCoro::Task<QString> PaymentFlowCore::closeSession(std::weak_ptr<PaymentFlowCore> weak)
{
    const auto core = weak.lock();
    if (!core)
        co_return QString();
    orders::SessionLifecycleActions lifecycle(core->m_services.controller);
    auto closing = lifecycle.closeTable(core->m_tableId);
    co_return co_await closing;
}

QCoro::Task<QString> PaymentFlowCore::printReceipt(std::weak_ptr<PaymentFlowCore> weak, RoomTableState fallback)
{
    const auto core = weak.lock();
    if (!core)
        co_return QString();
    auto printing = core->m_services.printCashReceipt(core->currentOr(fallback));
    co_return co_await printing;
}

QCoro::Task<void> PaymentFlowCore::showFinalization(RoomTableState order)
{
    const auto self = shared_from_this();
    const std::weak_ptr<PaymentFlowCore> weak = self;
    // Plain lambdas that start member coroutines: a coroutine lambda's captures
    // would not outlive a copy of the std::function.
    PaymentFinalizationActions actions;
    actions.close = [weak] { return closeSession(weak); };
    actions.print = [weak, order] { return printReceipt(weak, order); };
    actions.share = [weak, order]() -> QCoro::Task<std::optional<QString>> {
        const auto core = weak.lock();
        return readyShare(core ? core->shareTicket(order) : std::nullopt);
    };
    auto showing = self->m_host->showPaymentFinalizationSheet(std::move(actions));
    co_await showing;
}

QCoro::Task<std::optional<QString>> PaymentFlowCore::readyShare(std::optional<QString> message)
{
    co_return message;
}

std::optional<QString> PaymentFlowCore::shareTicket(const RoomTableState &fallback) const
{
    const RoomTableState ticket = currentOr(fallback);
    const QString text = m_services.shareTexts->buildTicketShareText(ticket);
    const QString subject = m_services.shareTexts->buildShareSubject(ticket);
    const auto outcome = m_services.share ? m_services.share(text, subject) : plugins::ShareOutcome::Failed;
    if (outcome == plugins::ShareOutcome::Shared)
        return std::nullopt;
    if (outcome == plugins::ShareOutcome::Failed && m_services.copyToClipboard)
        m_services.copyToClipboard(text);
    return QStringLiteral("Ticket copie pour envoi.");
}

} // namespace payment
