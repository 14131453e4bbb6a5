#pragma once

#include "features/orders/domain/quote_customer_info.h"
#include "features/orders/domain/room_table_state.h"

#include <QString>

namespace orders {

// Four characters for quote numbers: the phone's last 4 digits, else the first 4
// of the upper-cased name's A-Z0-9, padded with "X", else "CLNT".
QString quoteClientCode(const QuoteCustomerInfo &customer);

// Open, not closed, with lines, and nothing yet sent to the bar or the kitchen.
bool orderCanBecomeQuote(const RoomTableState &session);

} // namespace orders
