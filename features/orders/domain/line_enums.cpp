/*
 * Maps the order line enumerations to their stored texts and back. The readers hand their
 * candidate values to matchStorageValue and fall back to a fixed value when nothing matches, so an
 * unknown text is not reported as an error.
 */
#include "line_enums.h"

#include "features/orders/domain/stored_enum.h"

namespace orders {

QString storageValue(RoomLineSendStatus value)
{
    // Having no default case lets compilers warn when a new enumerator lacks a text.
    switch (value) {
    case RoomLineSendStatus::pending: return QStringLiteral("pending");
    case RoomLineSendStatus::sentBar: return QStringLiteral("sentBar");
    case RoomLineSendStatus::sentKitchen: return QStringLiteral("sentKitchen");
    case RoomLineSendStatus::sentAll: return QStringLiteral("sentAll");
    }
    // Reached only by a number cast to the enumeration that matches no enumerator.
    return {};
}

QString storageValue(RoomLineCourse value)
{
    return value == RoomLineCourse::entree ? QStringLiteral("entree") : QStringLiteral("suite");
}

QString storageValue(RoomOrderSaleMode value)
{
    // The stored text is "on_site", unlike the enumerator's spelling; documents holding it depend
    // on this exact form.
    return value == RoomOrderSaleMode::takeaway ? QStringLiteral("takeaway") : QStringLiteral("on_site");
}

QString storageValue(RoomOrderLineType value)
{
    switch (value) {
    case RoomOrderLineType::product: return QStringLiteral("product");
    case RoomOrderLineType::productCancellation: return QStringLiteral("productCancellation");
    case RoomOrderLineType::supplementAddition: return QStringLiteral("supplementAddition");
    case RoomOrderLineType::supplementRemoval: return QStringLiteral("supplementRemoval");
    }
    return {};
}

RoomLineSendStatus roomLineSendStatusFromStorageValue(const std::optional<QString> &text)
{
    using S = RoomLineSendStatus;
    // A new enumerator must be added to this list as well, or its stored text would read back as
    // pending.
    return stored::matchStorageValue(text, {S::pending, S::sentBar, S::sentKitchen, S::sentAll}).value_or(S::pending);
}

RoomLineCourse roomLineCourseFromStorageValue(const std::optional<QString> &text)
{
    using C = RoomLineCourse;
    return stored::matchStorageValue(text, {C::suite, C::entree}).value_or(C::suite);
}

RoomOrderSaleMode roomOrderSaleModeFromStorageValue(const std::optional<QString> &text)
{
    using M = RoomOrderSaleMode;
    return stored::matchStorageValue(text, {M::onSite, M::takeaway}).value_or(M::onSite);
}

RoomOrderLineType roomOrderLineTypeFromStorageValue(const std::optional<QString> &text)
{
    using T = RoomOrderLineType;
    // An unmatched text reads as product, so an unknown type is taken for an ordinary product
    // line.
    return stored::matchStorageValue(
               text, {T::product, T::productCancellation, T::supplementAddition, T::supplementRemoval})
        .value_or(T::product);
}

} // namespace orders
