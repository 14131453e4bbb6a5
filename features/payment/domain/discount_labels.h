#pragma once

#include "features/orders/domain/room_order_line.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// The texts of a session's discount label, which grows as discounts are added.
namespace payment::discounts {

// "base - reason", or the base alone without a reason.
QString discountLabel(const QString &base, const std::optional<QString> &reason);
// The addition after " + ", unless the current label already holds it.
QString appendDiscountLabel(const std::optional<QString> &current, const QString &addition);
// "A x2, B x1", at most three entries then ", +n"; "Article offert" for none.
QString giftedItemsLabel(const QList<orders::RoomOrderLine> &lines, const QMap<QString, qint64> &quantities);
// The line's total per piece; 0 for a line without quantity.
double lineUnitTotal(const orders::RoomOrderLine &line);
// The snack bar text after a percentage discount, with the note of the limit when
// the typed percentage went beyond it.
QString discountResultMessage(const QString &message, double typed, double max);

} // namespace payment::discounts
