#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace payment {

// The kinds the payment sheet and its views pass each other: the tile tapped and the dialog
// the payment flow waits on.
namespace PaymentKinds {
Q_NAMESPACE
QML_ELEMENT

enum class Tile { Settle, Keyboard, List, Share, DiscountAmount, DiscountPercent, Gift, View };
Q_ENUM_NS(Tile)

enum class Dialog {
    Method,
    Amount,
    Reason,
    PercentKind,
    CashReceived,
    CashChange,
    Tip,
    LineQuantities,
    LineCheckboxes,
    Items,
    Customers,
    AccountConfirm,
    Finalization,
};
Q_ENUM_NS(Dialog)

// The answer of the percent discount's first dialog: on the whole order or on chosen lines.
enum class PercentChoice { Global, PerArticle };
Q_ENUM_NS(PercentChoice)

} // namespace PaymentKinds

} // namespace payment
