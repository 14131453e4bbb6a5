/*
 * Builds diagnostic texts of the form "RoomLineCourse.entree" for the order enumerations. Each
 * overload passes its enumeration's name and its list of enumerator names to one shared template,
 * which picks by numeric value. These texts are separate from the stored ones: on site reads
 * "onSite" here.
 */
#include "order_enum_texts.h"

#include <initializer_list>

namespace orders {

namespace {

template <typename E>
QString named(const char *enumeration, E value, std::initializer_list<const char *> names)
{
    // The names must follow the declaration order without gaps: RoomLineCourse::entree is 1 and
    // picks the second name. A negative value becomes a huge index and ends as "unknown".
    const auto index = std::size_t(value);
    const char *name = index < names.size() ? names.begin()[index] : "unknown";
    return QLatin1String(enumeration) + QLatin1Char('.') + QLatin1String(name);
}

} // namespace

QString diagnosticText(OrderSessionKind value)
{
    return named("OrderSessionKind", value, {"room", "takeaway"});
}

QString diagnosticText(RoomOrderSaleMode value)
{
    return named("RoomOrderSaleMode", value, {"onSite", "takeaway"});
}

QString diagnosticText(RoomLineSendStatus value)
{
    return named("RoomLineSendStatus", value, {"pending", "sentBar", "sentKitchen", "sentAll"});
}

QString diagnosticText(RoomLineCourse value)
{
    return named("RoomLineCourse", value, {"suite", "entree"});
}

QString diagnosticText(RoomOrderLineType value)
{
    return named("RoomOrderLineType", value,
                 {"product", "productCancellation", "supplementAddition", "supplementRemoval"});
}

QString diagnosticText(RoomSettlementStatus value)
{
    return named("RoomSettlementStatus", value, {"open", "partiallyPaid", "paid"});
}

QString diagnosticText(RoomDeliveryStatus value)
{
    return named("RoomDeliveryStatus", value, {"waiting", "partiallyDelivered", "delivered"});
}

QString diagnosticText(RoomPaymentMethod value)
{
    return named("RoomPaymentMethod", value, {"cash", "card", "mixed", "other"});
}

} // namespace orders
