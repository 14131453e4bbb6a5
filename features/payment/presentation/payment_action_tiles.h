#pragma once

#include "features/payment/domain/cash_register_settings.h"
#include "features/payment/presentation/payment_kinds.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace payment {

// One tile of the payment actions panel.
struct PaymentActionTile {
    PaymentKinds::Tile kind = PaymentKinds::Tile::Settle;
    // Its name ("settle", "discountPercent", ...): the tile's object name in the view.
    QString action;
    QString icon;
    QString label;
    QString compactLabel;
    QString caption;
    QString tone; // "payment", "discount", "neutral"
    bool primary = false;
    bool enabled = true;

    QVariantMap toVariant() const;
};

// The tiles in panel order; "Part" only with a share amount, discount tiles
// disabled as the settings say.
QList<PaymentActionTile> paymentActionTiles(const CashRegisterSettings &settings, std::optional<double> shareAmount);

// Layout of the panel for the width inside its card.
struct PaymentActionsLayout {
    static constexpr double compactBelow = 380.0;
    static bool isCompact(double width) { return width < compactBelow; }
    // Two columns down to 262 pixels.
    static double tileWidth(double width);
};

} // namespace payment
