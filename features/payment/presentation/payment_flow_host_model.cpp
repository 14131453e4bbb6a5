/*
 * Relays requests made through the shared payment flow entry to the window's QML as signals of its
 * own, and answers what the end-of-order sheet needs to know about a table. The connections are
 * made when the scope is attached; the two methods called from QML also tolerate having no
 * container.
 */
#include "payment_flow_host_model.h"

#include "features/orders/application/room_order_providers.h"
#include "features/orders/domain/quote_rules.h"
#include "features/payment/application/payment_flow_entry.h"

#include "platform/state/provider_container.h"

namespace payment {

PaymentFlowHostModel::~PaymentFlowHostModel()
{
    for (const auto &connection : m_connections)
        disconnect(connection);
}

void PaymentFlowHostModel::scopeAttached()
{
    // Attaching again would otherwise leave the old connections in place, and one request would
    // open a sheet twice.
    for (const auto &connection : m_connections)
        disconnect(connection);
    const auto entry = container()->read(paymentFlowEntryProvider);
    m_connections = {
        connect(entry.get(), &PaymentFlowEntry::endOrderActionsRequested, this,
                &PaymentFlowHostModel::endOrderActionsRequested),
        connect(entry.get(), &PaymentFlowEntry::paymentFlowRequested, this,
                &PaymentFlowHostModel::paymentFlowRequested),
    };
}

void PaymentFlowHostModel::requestQuote(const QString &tableId)
{
    if (container())
        container()->read(quoteCreationRequestProvider)(tableId);
}

QVariantMap PaymentFlowHostModel::endOrderState(const QString &tableId) const
{
    // An unknown table gives false for all three values, so the hint appears just for a session
    // that exists but cannot become a quote.
    const auto session = container() ? container()->read(orders::roomTableProvider(tableId)) : std::nullopt;
    const bool quoteAllowed = session && orders::orderCanBecomeQuote(*session);
    return {{QStringLiteral("found"), session.has_value()},
            {QStringLiteral("quoteAllowed"), quoteAllowed},
            {QStringLiteral("showQuoteHint"), session.has_value() && !quoteAllowed}};
}

} // namespace payment
