#pragma once

#include "features/orders/domain/line_enums.h"
#include "features/orders/domain/session_enums.h"

#include <QString>

// Diagnostic texts of the order model's values: the enumeration's name, a point and
// the value name ("RoomLineSendStatus.sentBar"). Never stored; never shown to staff.
namespace orders {

QString diagnosticText(OrderSessionKind value);
QString diagnosticText(RoomOrderSaleMode value);
QString diagnosticText(RoomLineSendStatus value);
QString diagnosticText(RoomLineCourse value);
QString diagnosticText(RoomOrderLineType value);
QString diagnosticText(RoomSettlementStatus value);
QString diagnosticText(RoomDeliveryStatus value);
QString diagnosticText(RoomPaymentMethod value);

} // namespace orders
