#pragma once

#include "features/orders/application/room_order_controller.h"
#include "features/orders/domain/room_table_state.h"
#include "features/payment/application/orders_share_service.h"
#include "features/orders/application/customer_accounts_store.h"
#include "features/payment/domain/cash_register_settings.h"

#include "platform/plugins/share_plugin.h"
#include "platform/state/provider.h"

#include <QCoro/QCoroTask>

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace state {
class ProviderContainer;
} // namespace state

namespace payment {

// What the payment flow reads and calls, bound at the time the sheet opens.
struct PaymentFlowServices {
    // The session as the controller currently lists it.
    std::function<std::optional<orders::RoomTableState>(const QString &tableId)> readSession;
    std::shared_ptr<orders::RoomOrderController> controller;
    // The current cash-register settings; the defaults while they are not known.
    std::function<CashRegisterSettings()> settings;
    // The catalog rule; true while the rules are not known.
    std::function<bool()> autoClosePaidOrders;
    std::function<QCoro::Task<QString>(orders::RoomTableState)> printCashReceipt;
    std::function<plugins::ShareOutcome(const QString &text, const QString &subject)> share;
    std::function<void(const QString &text)> copyToClipboard;
    std::shared_ptr<const OrdersShareService> shareTexts = std::make_shared<const OrdersShareService>();
    // Stores a customer made from the picker's "Ajouter client".
    std::shared_ptr<orders::CustomerAccountsStore> customerAccounts;
    // A random version 4 UUID per customer-account charge.
    std::function<QString()> newPaymentId;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

    // Everything from the application's providers.
    static PaymentFlowServices fromContainer(state::ProviderContainer &container);
};

// The system share sheet registered by the host; none until the application sets it,
// which leaves the clipboard.
extern const state::Provider<plugins::SharePlugin *> sharePluginProvider;

} // namespace payment
