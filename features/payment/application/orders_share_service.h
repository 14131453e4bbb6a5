#pragma once

#include "features/orders/domain/room_table_state.h"

#include "platform/state/provider.h"

#include <QMap>
#include <QString>

#include <memory>
#include <optional>

namespace payment {

// An order session as plain text for the share sheet: unlike printed tickets the
// text keeps its case and accents.
class OrdersShareService {
public:
    // "Table 4 - 12.50 EUR".
    QString buildShareSubject(const orders::RoomTableState &session) const;
    // Ends with its last line, without a line feed.
    QString buildTicketShareText(const orders::RoomTableState &session,
                                 const std::optional<QString> &suffix = std::nullopt) const;

    // "TVA 10 %", "TVA 5,5 %".
    static QString formatVatRate(double rate);
    // VAT per rate of what the customer pays (the discount spread over the rates), rates ascending;
    // rates with no rate or nothing to pay are left out.
    static QMap<double, double> buildVatSummary(const orders::RoomTableState &session);
};

extern const state::Provider<std::shared_ptr<const OrdersShareService>> ordersShareServiceProvider;

} // namespace payment
