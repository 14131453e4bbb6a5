#include "payment_flow_services.h"

#include "features/catalog/application/catalog_providers.h"
#include "features/orders/application/room_order_providers.h"
#include "features/payment/application/cash_register_settings_providers.h"
#include "features/orders/application/customer_accounts_providers.h"
#include "features/payment/application/payment_flow_entry.h"
#include "features/printing/application/room_print_service_providers.h"

#include "platform/state/provider_container.h"

#include <QUuid>

namespace payment {

const state::Provider<std::shared_ptr<PaymentFlowEntry>> paymentFlowEntryProvider(
    QStringLiteral("paymentFlowEntryProvider"), [](state::Ref &) { return std::make_shared<PaymentFlowEntry>(); });

const state::Provider<QuoteCreationRequest> quoteCreationRequestProvider(
    QStringLiteral("quoteCreationRequestProvider"),
    [](state::Ref &) -> QuoteCreationRequest { return [](const QString &) {}; });

const state::Provider<plugins::SharePlugin *> sharePluginProvider(
    QStringLiteral("sharePluginProvider"), [](state::Ref &) -> plugins::SharePlugin * { return nullptr; });

PaymentFlowServices PaymentFlowServices::fromContainer(state::ProviderContainer &container)
{
    PaymentFlowServices services;
    services.readSession = [&container](const QString &tableId) {
        return container.read(orders::roomTableProvider(tableId));
    };
    services.controller = container.read(orders::roomOrderControllerProvider);
    services.settings = [&container] {
        const auto settings = container.read(cashRegisterSettingsStreamProvider);
        return settings.valueOrNull() ? *settings.valueOrNull() : CashRegisterSettings::defaults();
    };
    services.autoClosePaidOrders = [&container] {
        const auto rules = container.read(catalog::catalogRulesStreamProvider);
        return rules.valueOrNull() ? rules.valueOrNull()->autoClosePaidOrdersToCashRegister : true;
    };
    const auto printService = container.read(printing::roomPrintServiceProvider);
    services.printCashReceipt = [printService](orders::RoomTableState session) {
        return printService->printCashReceipt(std::move(session));
    };
    services.shareTexts = container.read(ordersShareServiceProvider);
    services.customerAccounts = container.read(orders::customerAccountsRepositoryProvider);
    if (auto *sharePlugin = container.read(sharePluginProvider)) {
        services.share = [sharePlugin](const QString &text, const QString &subject) {
            return sharePlugin->shareText(text, subject);
        };
    }
    services.newPaymentId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
    return services;
}

} // namespace payment
