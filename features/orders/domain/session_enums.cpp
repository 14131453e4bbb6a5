/*
 * Converts the session enumerations to the texts kept in the store and back, and gives payment
 * methods their display label. Reading a payment method compares against the output of
 * storageValue, so changing one of those texts also changes which stored documents are recognised.
 * Session kinds always read as something, while an unknown payment method reads as absent.
 */
#include "session_enums.h"

#include "features/orders/domain/stored_enum.h"

namespace orders {

QString storageValue(OrderSessionKind value)
{
    return value == OrderSessionKind::takeaway ? QStringLiteral("takeaway") : QStringLiteral("room");
}

QString storageValue(RoomPaymentMethod value)
{
    switch (value) {
    case RoomPaymentMethod::cash: return QStringLiteral("cash");
    case RoomPaymentMethod::card: return QStringLiteral("card");
    case RoomPaymentMethod::mixed: return QStringLiteral("mixed");
    case RoomPaymentMethod::other: return QStringLiteral("other");
    }
    // Reached only by a value outside the enumerators. Having no default case lets compilers warn
    // when a new enumerator is not handled.
    return {};
}

QString storageValue(RoomDeliveryStatus value)
{
    switch (value) {
    case RoomDeliveryStatus::waiting: return QStringLiteral("waiting");
    case RoomDeliveryStatus::partiallyDelivered: return QStringLiteral("partially_delivered");
    case RoomDeliveryStatus::delivered: return QStringLiteral("delivered");
    }
    return {};
}

QString storageValue(RoomSettlementStatus value)
{
    switch (value) {
    case RoomSettlementStatus::open: return QStringLiteral("open");
    case RoomSettlementStatus::partiallyPaid: return QStringLiteral("partially_paid");
    case RoomSettlementStatus::paid: return QStringLiteral("paid");
    }
    return {};
}

OrderSessionKind orderSessionKindFromStorageValue(const std::optional<QString> &text)
{
    // Spaces around the text are ignored but case is not: " takeaway " gives takeaway, "Takeaway"
    // gives room, and so does an absent text.
    if (text && text->trimmed() == QLatin1String("takeaway"))
        return OrderSessionKind::takeaway;
    return OrderSessionKind::room;
}

std::optional<RoomPaymentMethod> roomPaymentMethodFromStorageValue(const docdb::Value &value)
{
    if (!value.isString())
        return std::nullopt;
    using M = RoomPaymentMethod;
    // A new method must be added to this list too, or its stored text reads back as absent.
    return stored::matchStorageValue(std::optional<QString>(value.toString()), {M::cash, M::card, M::mixed, M::other});
}

QString defaultLabel(RoomPaymentMethod value)
{
    switch (value) {
    case RoomPaymentMethod::cash: return QStringLiteral("Especes");
    case RoomPaymentMethod::card: return QStringLiteral("Carte");
    case RoomPaymentMethod::mixed: return QStringLiteral("Mixte");
    case RoomPaymentMethod::other: return QStringLiteral("Autre");
    }
    return {};
}

} // namespace orders
