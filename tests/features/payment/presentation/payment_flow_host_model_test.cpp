#include "features/payment/application/payment_flow_entry.h"
#include "features/payment/presentation/payment_flow_host_model.h"

#include "features/orders/application/room_order_providers.h"

#include "core/widgets/view_model/provider_scope.h"
#include "platform/state/provider_container.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace payment;

TEST(PaymentFlowHostModelTest, OpensTheSheetsOtherScreensAskForAndTellsWhenAQuoteIsPossible)
{
    orders::RoomTableState sent;
    sent.id = QStringLiteral("sent");
    sent.isOpen = true;
    orders::RoomOrderLine line;
    line.id = QStringLiteral("l1");
    line.printerRoles = {QStringLiteral("cuisine")};
    line.sendStatus = orders::RoomLineSendStatus::sentKitchen;
    sent.lines = {line};
    orders::RoomTableState fresh = sent;
    fresh.id = QStringLiteral("fresh");
    fresh.lines.first().sendStatus = orders::RoomLineSendStatus::pending;

    state::ProviderContainer container;
    container.overrideWith(orders::roomTableProvider,
                           [sent, fresh](state::Ref &, const QString &id) -> std::optional<orders::RoomTableState> {
                               if (id == sent.id)
                                   return sent;
                               if (id == fresh.id)
                                   return fresh;
                               return std::nullopt;
                           });
    QStringList quotesAsked;
    container.overrideWithValue(quoteCreationRequestProvider,
                                [&quotesAsked](const QString &tableId) { quotesAsked << tableId; });
    view_model::ProviderScope scope(container);
    PaymentFlowHostModel host;
    host.setScope(&scope);

    QSignalSpy endOrder(&host, &PaymentFlowHostModel::endOrderActionsRequested);
    QSignalSpy payment(&host, &PaymentFlowHostModel::paymentFlowRequested);
    container.read(paymentFlowEntryProvider)->showEndOrderActionsSheet(QStringLiteral("sent"));
    container.read(paymentFlowEntryProvider)->showPaymentFlowSheet(QStringLiteral("fresh"));
    ASSERT_EQ(endOrder.count(), 1);
    EXPECT_EQ(endOrder.first().first().toString(), "sent");
    ASSERT_EQ(payment.count(), 1);

    const auto afterKitchen = host.endOrderState(QStringLiteral("sent"));
    EXPECT_TRUE(afterKitchen.value("found").toBool());
    EXPECT_FALSE(afterKitchen.value("quoteAllowed").toBool());
    EXPECT_TRUE(afterKitchen.value("showQuoteHint").toBool());
    EXPECT_TRUE(host.endOrderState(QStringLiteral("fresh")).value("quoteAllowed").toBool());
    host.requestQuote(QStringLiteral("fresh"));
    EXPECT_EQ(quotesAsked, QStringList({"fresh"}));
    const auto missing = host.endOrderState(QStringLiteral("gone"));
    EXPECT_FALSE(missing.value("found").toBool());
    EXPECT_FALSE(missing.value("showQuoteHint").toBool());
}
