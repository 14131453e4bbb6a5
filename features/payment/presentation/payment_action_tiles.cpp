/*
 * Builds the tile descriptions of the payment actions panel from the cash register's settings and
 * an optional share amount, then turns each into a map for the view. The list order is the panel
 * order. Disallowed discount tiles stay in the list, greyed by their enabled flag and captioned as
 * disabled, whereas the share tile is left out when there is no amount.
 */
#include "payment_action_tiles.h"

#include <algorithm>

namespace payment {

QVariantMap PaymentActionTile::toVariant() const
{
    return {{QStringLiteral("kind"), int(kind)},  {QStringLiteral("action"), action},
            {QStringLiteral("icon"), icon},
            {QStringLiteral("label"), label},     {QStringLiteral("compactLabel"), compactLabel},
            {QStringLiteral("caption"), caption}, {QStringLiteral("tone"), tone},
            {QStringLiteral("primary"), primary}, {QStringLiteral("enabled"), enabled}};
}

QList<PaymentActionTile> paymentActionTiles(const CashRegisterSettings &settings, std::optional<double> shareAmount)
{
    // The general discount switch overrides both specific ones: with discounts off, a fixed amount
    // set to enabled still gives false.
    const bool amountAllowed = settings.discountsEnabled && settings.discountAmountEnabled;
    const bool percentAllowed = settings.discountsEnabled && settings.discountPercentEnabled;
    const QString payment = QStringLiteral("payment");
    const QString discount = QStringLiteral("discount");
    using Tile = PaymentKinds::Tile;
    QList<PaymentActionTile> tiles{
        {Tile::Settle, "settle", "done_all", "Solder", "Solder", "Payer le reste", payment, true, true},
        {Tile::Keyboard, "keyboard", "dialpad", "Clavier", "Clavier", "Montant libre", payment, false, true},
        {Tile::List, "list", "checklist", "Liste", "Liste", "Regler articles", payment, false, true},
    };
    // Inserted between the payment tiles and the discounts. Two decimals are forced, so 12.5 reads
    // "12.50 EUR".
    if (shareAmount)
        tiles.append({Tile::Share, "share", "call_split", "Part", "Part", QString::number(*shareAmount, 'f', 2) + " EUR",
                      payment, false, true});
    tiles.append({Tile::DiscountAmount, "discountAmount", "euro", "Remise devise", "Remise EUR",
                  amountAllowed ? QStringLiteral("Montant fixe") : QStringLiteral("Desactivee"), discount, false,
                  amountAllowed});
    tiles.append({Tile::DiscountPercent, "discountPercent", "percent", "Remise %", "Remise %",
                  percentAllowed ? "Max " + QString::number(settings.maxDiscountPercent, 'f', 0) + "%"
                                 : QStringLiteral("Desactivee"),
                  discount, false, percentAllowed});
    // A gift has no switch of its own here; it follows the fixed-amount permission.
    tiles.append({Tile::Gift, "gift", "card_giftcard", "Cadeau", "Cadeau",
                  amountAllowed ? QStringLiteral("Offrir article") : QStringLiteral("Desactive"), discount, false,
                  amountAllowed});
    tiles.append({Tile::View, "view", "list", "Voir liste", "Articles", "Consulter", QStringLiteral("neutral"), false, true});
    return tiles;
}

double PaymentActionsLayout::tileWidth(double width)
{
    // Ten units go to the gap between two columns: 400 gives 195, and 262 gives exactly 126. Below
    // that the minimum holds. The inner max keeps the upper bound from falling under 126, since
    // std::clamp is undefined when its bounds are reversed.
    return std::clamp((width - 10.0) / 2.0, 126.0, std::max(126.0, width));
}

} // namespace payment
