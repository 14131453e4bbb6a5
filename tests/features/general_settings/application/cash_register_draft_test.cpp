/*
 * Checks the rules that the cash register draft applies to edits: unique keys for custom payment
 * methods, at least one method and one discount type left on, and cleaned-up drawer settings.
 * Setters that can refuse return a message, where an empty string means the edit was accepted, and
 * the tests then read settings() to see what was really kept.
 */
#include "features/general_settings/application/cash_register_draft.h"

#include <gtest/gtest.h>

using general_settings::CashRegisterDraft;
using payment::CashPaymentMethod;
using payment::CashRegisterSettings;

namespace {

QStringList keysOf(const CashRegisterDraft &draft)
{
    // Keeps the order of the list, so new methods can be checked by position.
    QStringList keys;
    for (const CashPaymentMethod &method : draft.settings().paymentMethods)
        keys << method.key;
    return keys;
}

// Only the given system methods enabled.
CashRegisterDraft withEnabled(const QStringList &enabled)
{
    // A default-built settings object already lists the system methods; the loop only sets their
    // flags, so an empty list gives a draft with none enabled.
    CashRegisterSettings settings;
    for (CashPaymentMethod &method : settings.paymentMethods)
        method.enabled = enabled.contains(method.key);
    return CashRegisterDraft(settings);
}

} // namespace

TEST(CashRegisterDraftTest, CustomMethodsGetUniqueKeysAndTrimmedLabels)
{
    CashRegisterDraft draft(CashRegisterSettings::defaults());
    // Custom methods are appended after the system ones, so this count is the index of the first
    // custom one.
    const qsizetype systemCount = draft.settings().paymentMethods.size();
    EXPECT_EQ(draft.addCustomMethod(QStringLiteral("  Ticket Restaurant ")), QString());
    EXPECT_EQ(draft.addCustomMethod(QStringLiteral("Ticket Restaurant")), QString());
    // Keys are lower case with underscores, so this spelling collides with the two before it and
    // takes the suffix _3.
    EXPECT_EQ(draft.addCustomMethod(QStringLiteral("ticket restaurant")), QString());
    // Nothing in this name can go into a key, so a fixed key is used, while the label keeps the
    // text as typed.
    EXPECT_EQ(draft.addCustomMethod(QStringLiteral("!!!")), QString());
    // A name of spaces is refused and adds nothing, which is why four keys are expected after five
    // calls.
    EXPECT_EQ(draft.addCustomMethod(QStringLiteral("   ")), QStringLiteral("Saisissez un nom pour le mode de paiement."));
    EXPECT_EQ(keysOf(draft).mid(systemCount),
              (QStringList{QStringLiteral("ticket_restaurant"), QStringLiteral("ticket_restaurant_2"),
                           QStringLiteral("ticket_restaurant_3"), QStringLiteral("paiement_personnalise")}));
    const CashPaymentMethod &first = draft.settings().paymentMethods.at(systemCount);
    EXPECT_EQ(first.label, QStringLiteral("Ticket Restaurant"));
    EXPECT_TRUE(first.enabled);
    EXPECT_FALSE(first.isSystem);
    EXPECT_EQ(draft.settings().paymentMethods.last().label, QStringLiteral("!!!"));

    // System methods stay; a custom one goes.
    const QString systemKey = draft.settings().paymentMethods.first().key;
    // A system key is ignored without any message, so the caller learns nothing from the call
    // itself.
    draft.removeCustomMethod(systemKey);
    draft.removeCustomMethod(QStringLiteral("ticket_restaurant_2"));
    EXPECT_TRUE(keysOf(draft).contains(systemKey));
    EXPECT_FALSE(keysOf(draft).contains(QStringLiteral("ticket_restaurant_2")));
}

TEST(CashRegisterDraftTest, TheLastEnabledMethodStaysOnUnlessRemoved)
{
    const QString cash = CashRegisterSettings::defaults().paymentMethods.at(0).key;
    const QString card = CashRegisterSettings::defaults().paymentMethods.at(1).key;
    CashRegisterDraft only = withEnabled({cash});
    EXPECT_EQ(only.setPaymentMethodEnabled(cash, false), QStringLiteral("Au moins un mode de paiement doit rester actif."));
    // The refused change must leave the flag as it was, not only return a message.
    EXPECT_TRUE(only.settings().paymentMethods.at(0).enabled);

    CashRegisterDraft two = withEnabled({cash, card});
    EXPECT_EQ(two.setPaymentMethodEnabled(cash, false), QString());
    EXPECT_FALSE(two.settings().paymentMethods.at(0).enabled);

    // Removing a custom method is never refused, even the only enabled one.
    CashRegisterDraft custom = withEnabled({});
    // A new custom method starts enabled, so here it is the only one that is on.
    custom.addCustomMethod(QStringLiteral("Avoir"));
    custom.removeCustomMethod(QStringLiteral("avoir"));
    EXPECT_FALSE(keysOf(custom).contains(QStringLiteral("avoir")));
}

TEST(CashRegisterDraftTest, AtLeastOneDiscountTypeStaysOn)
{
    CashRegisterDraft draft(CashRegisterSettings::defaults());
    // Both types are on by default, so the first can be switched off and the second is then
    // refused. The lines below repeat this the other way round, as the rule favours neither type.
    EXPECT_EQ(draft.setDiscountAmountEnabled(false), QString());
    EXPECT_EQ(draft.setDiscountPercentEnabled(false),
              QStringLiteral("Activez au moins un type de remise (montant ou pourcentage)."));
    EXPECT_TRUE(draft.settings().discountPercentEnabled);
    EXPECT_EQ(draft.setDiscountAmountEnabled(true), QString());
    EXPECT_EQ(draft.setDiscountPercentEnabled(false), QString());
    EXPECT_EQ(draft.setDiscountAmountEnabled(false),
              QStringLiteral("Activez au moins un type de remise (montant ou pourcentage)."));
    // Above the limit the value is lowered to 100 and not refused.
    draft.setMaxDiscountPercent(140);
    EXPECT_EQ(draft.settings().maxDiscountPercent, 100);
}

TEST(CashRegisterDraftTest, DrawerPortsOutsideTheirRangeRead9100)
{
    const struct {
        // The edges are 0, refused, and 65535, kept. Text that is no number, an empty field and a
        // negative number also give 9100, while spaces around a valid port are dropped.
        const char *typed;
        qint64 port;
    } cases[] = {{"", 9100}, {"70000", 9100}, {"0", 9100}, {"abc", 9100}, {" 9101 ", 9101}, {"65535", 65535}, {"-1", 9100}};
    for (const auto &c : cases) {
        // Starts from 4000 so that falling back to 9100 can be told apart from keeping the
        // previous port.
        CashRegisterDraft draft(CashRegisterSettings::defaults().copyWith({.cashDrawerPort = 4000}));
        draft.setCashDrawerPort(QString::fromLatin1(c.typed));
        EXPECT_EQ(draft.settings().cashDrawerPort, c.port) << c.typed;
    }
    CashRegisterDraft draft(CashRegisterSettings::defaults());
    draft.setCashDrawerIp(QStringLiteral(" 192.168.1.60 "));
    // Only the outer spaces go; those between the bytes stay.
    draft.setCashDrawerKickHex(QStringLiteral(" 1B 70 00 "));
    EXPECT_EQ(draft.settings().cashDrawerIp, QStringLiteral("192.168.1.60"));
    EXPECT_EQ(draft.settings().cashDrawerKickHex, QStringLiteral("1B 70 00"));
}
