/*
 * Declares the enumerations describing an order line, with a writer and a reader of stored text
 * for each.
 */
#pragma once

#include <QString>

#include <optional>

namespace orders {

// Keep the order of enumerators here and below: diagnosticText uses their numeric value as an
// index into a list of names, and the first one is the reading fallback.
enum class RoomLineSendStatus { pending, sentBar, sentKitchen, sentAll };
enum class RoomLineCourse { suite, entree };
enum class RoomOrderSaleMode { onSite, takeaway };
enum class RoomOrderLineType { product, productCancellation, supplementAddition, supplementRemoval };

QString storageValue(RoomLineSendStatus value);
QString storageValue(RoomLineCourse value);
QString storageValue(RoomOrderSaleMode value);
QString storageValue(RoomOrderLineType value);

// Exact comparison; no match or absent gives the first value of each enumeration.
RoomLineSendStatus roomLineSendStatusFromStorageValue(const std::optional<QString> &text);
RoomLineCourse roomLineCourseFromStorageValue(const std::optional<QString> &text);
RoomOrderSaleMode roomOrderSaleModeFromStorageValue(const std::optional<QString> &text);
RoomOrderLineType roomOrderLineTypeFromStorageValue(const std::optional<QString> &text);

} // namespace orders
