#include "features/payment/domain/cash_received_amount.h"
#include "features/payment/domain/discount_labels.h"
#include "features/payment/domain/payment_method_rules.h"

#include <gtest/gtest.h>

using namespace payment;

namespace {

orders::RoomOrderLine article(const QString &id, const QString &name, qint64 quantity, double unitPrice)
{
    orders::RoomOrderLine line;
    line.id = id;
    line.name = name;
    line.quantity = quantity;
    line.unitPrice = unitPrice;
    return line;
}

} // namespace

TEST(CashReceivedAmountTest, DenominationTapsAddUpToTheCent)
{
    CashReceivedAmount cash(0, 42.30);
    EXPECT_EQ(cash.confirmText(), "Montant insuffisant");
    EXPECT_DOUBLE_EQ(cash.stillToEnter(), 42.30);
    for (double value : {20.0, 20.0, 2.0, 0.20, 0.10})
        cash.add(value);
    EXPECT_EQ(cash.received(), 42.30);
    EXPECT_TRUE(cash.isEnough());
    EXPECT_EQ(cash.change(), 0.0);
    EXPECT_EQ(cash.stillToEnter(), 0.0);
    EXPECT_EQ(cash.confirmText(), "Valider especes 42.30 EUR");
}

TEST(CashReceivedAmountTest, EveryChangeStaysWithinZeroAndTheMaximum)
{
    CashReceivedAmount cash(50, 42.30);
    EXPECT_EQ(cash.change(), 7.70);
    EXPECT_EQ(cash.confirmText(), "Valider especes 50.00 EUR");
    EXPECT_EQ(cash.keyboardInitialValue(), 50.0);

    cash.applyTyped(120000);
    EXPECT_EQ(cash.received(), 99999.0);
    cash.applyTyped(-3);
    EXPECT_EQ(cash.received(), 99999.0);
    cash.setReceived(0.50);
    cash.minusOneEuro();
    EXPECT_EQ(cash.received(), 0.0);
    EXPECT_EQ(cash.keyboardInitialValue(), 42.30);
    cash.exact();
    EXPECT_EQ(cash.received(), 42.30);
}

TEST(CashReceivedAmountTest, TwelveDenominationsBillsFirst)
{
    const auto &all = CashDenomination::all();
    ASSERT_EQ(all.size(), 12);
    EXPECT_EQ(all.first().label, "5 EUR");
    EXPECT_EQ(all[7].label, "0.10 EUR");
    EXPECT_FALSE(all[7].isBill);
}

TEST(PaymentDialogRulesTest, AmountsReadACommaAsAPoint)
{
    EXPECT_EQ(parsePaymentAmount(" 12,5 "), 12.5);
    EXPECT_EQ(parsePaymentAmount("50"), 50.0);
    EXPECT_EQ(parsePaymentAmount("12 euros"), std::nullopt);
    EXPECT_EQ(parsePaymentAmount(""), std::nullopt);
    EXPECT_EQ(paymentAmountFieldText(0.0), "");
    EXPECT_EQ(paymentAmountFieldText(7.5), "7.50");
    EXPECT_EQ(paymentAmountFieldText(std::nullopt), "");
}

TEST(PaymentDialogRulesTest, CashAndAccountMethodsAreToldByTheirNormalisedKey)
{
    EXPECT_TRUE(isCashPaymentMethod("Especes"));
    EXPECT_TRUE(isCashPaymentMethod(" CASH "));
    EXPECT_FALSE(isCashPaymentMethod("card"));
    EXPECT_EQ(paymentMethodIcon("Carte Bancaire"), "credit_card");
    EXPECT_EQ(paymentMethodIcon("maison"), "more");

    const QList<CashPaymentMethod> configured{CashPaymentMethod::systemMethods()[1],
                                              {QStringLiteral("Account"), QStringLiteral("Compte"), true, false}};
    EXPECT_EQ(offeredPaymentMethods(configured, false), QList<CashPaymentMethod>{configured[0]});
    const auto withAccount = offeredPaymentMethods(configured, true);
    ASSERT_EQ(withAccount.size(), 2);
    EXPECT_EQ(withAccount.last().label, "Sur le compte");
}

TEST(DiscountLabelsTest, BuildTheGrowingLabel)
{
    using namespace payment::discounts;
    EXPECT_EQ(discountLabel(" Remise devise ", QStringLiteral(" Geste commercial ")),
              "Remise devise - Geste commercial");
    EXPECT_EQ(discountLabel("Remise 10.00%", std::nullopt), "Remise 10.00%");
    EXPECT_EQ(appendDiscountLabel(std::nullopt, "Cadeau"), "Cadeau");
    EXPECT_EQ(appendDiscountLabel(QStringLiteral("A + Cadeau"), "Cadeau"), "A + Cadeau");
    EXPECT_EQ(appendDiscountLabel(QStringLiteral("A"), " "), "A");

    const QList<orders::RoomOrderLine> lines{article("a", "A", 2, 12.5), article("b", "B", 1, 2.0),
                                             article("c", "C", 1, 1.0), article("d", "D", 1, 1.0),
                                             article("e", "E", 1, 1.0)};
    EXPECT_EQ(giftedItemsLabel(lines, {{"a", 2}, {"b", 1}}), "A x2, B x1");
    EXPECT_EQ(giftedItemsLabel(lines, {{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}, {"e", 1}}), "A x1, B x1, C x1, +2");
    EXPECT_EQ(giftedItemsLabel(lines, {}), "Article offert");
    EXPECT_EQ(lineUnitTotal(lines[0]), 12.5);
    EXPECT_EQ(lineUnitTotal(article("z", "Z", 0, 4.0)), 0.0);
    EXPECT_EQ(discountResultMessage("Remise appliquee : -80.00 EUR", 150, 100),
              "Remise appliquee : -80.00 EUR Remise limitee a 100% selon les reglages.");
    EXPECT_EQ(discountResultMessage("ok", 50, 100), "ok");
}
