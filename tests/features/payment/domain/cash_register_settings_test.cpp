/*
 * Pins down how the cash register settings are read from a stored map, copied and written back.
 * Reading merges the stored payment methods with a fixed set of system ones and limits the
 * discount percentage. Bad input is handled in three ways: a flag of the wrong type falls back to
 * its default, an unusable entry in the method list is dropped, and a wrong type for the list
 * itself or for a number throws.
 */
#include "features/payment/domain/cash_register_settings.h"

#include "features/orders/domain/stored_type_error.h"

#include <gtest/gtest.h>

using namespace payment;

namespace {

// The flags are taken as raw values rather than bool so that a test can store a wrong type, such
// as the text "false".
docdb::Map method(const QString &key, const QString &label, docdb::Value enabled = true,
                  docdb::Value isSystem = false)
{
    return {{"key", key}, {"label", label}, {"enabled", enabled}, {"isSystem", isSystem}};
}

CashRegisterSettings withMethods(const docdb::Array &methods)
{
    return CashRegisterSettings::fromMap(docdb::Map{{"paymentMethods", methods}});
}

QStringList keysOf(const QList<CashPaymentMethod> &methods)
{
    QStringList keys;
    for (const auto &m : methods)
        keys.append(m.key);
    return keys;
}

// Written out by hand, not taken from systemMethods(), so a change in the set or its order makes
// the tests fail.
const QStringList systemKeys{"cash", "card", "check", "meal_voucher", "bank_transfer", "other"};

} // namespace

struct KeyCase {
    const char *text;
    const char *key;
};

class PaymentMethodKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PaymentMethodKeyTest, BuildsTheCustomKeyFromTheLabel)
{
    EXPECT_EQ(CashPaymentMethod::buildCustomKeyFromLabel(QString::fromUtf8(GetParam().text)),
              QString::fromUtf8(GetParam().key));
}

// Letters are lowered, each run of other characters becomes one underscore, and underscores at the
// ends are removed. An accented letter counts as such a character, so "Chèque" gives "ch_que". A
// label with nothing left gets the fixed fallback key.
INSTANTIATE_TEST_SUITE_P(Labels, PaymentMethodKeyTest,
                         ::testing::Values(KeyCase{" Carte Bleue ", "carte_bleue"},
                                           KeyCase{"__Ticket--Resto__", "ticket_resto"},
                                           KeyCase{"!!!", "paiement_personnalise"},
                                           KeyCase{"Chèque cadeau", "ch_que_cadeau"},
                                           KeyCase{"   ", "paiement_personnalise"}));

// Normalizing alone may return an empty key; the fallback is added only when a key is built from a
// label.
TEST(CashPaymentMethodTest, NormalizeKeyLeavesNothingOfPunctuation)
{
    EXPECT_EQ(CashPaymentMethod::normalizeKey("!!!"), "");
    EXPECT_EQ(CashPaymentMethod::normalizeKey("A__b"), "a_b");
}

TEST(CashRegisterSettingsTest, AMissingDocumentOrAnEmptyMapReadsAsTheDefaults)
{
    EXPECT_EQ(CashRegisterSettings::fromMap(std::nullopt), CashRegisterSettings::defaults());
    EXPECT_EQ(CashRegisterSettings::fromMap(docdb::Map{}), CashRegisterSettings::defaults());
    EXPECT_EQ(keysOf(CashRegisterSettings::defaults().paymentMethods), systemKeys);
    EXPECT_EQ(CashRegisterSettings::defaults().cashDrawerKickHex, "1B700019FA");
    EXPECT_EQ(CashRegisterSettings::defaults().cashDrawerPort, 9100);
}

// Stored keys are normalized before matching, so "Other" and "Cash" find their system methods.
// Label and enabled flag come from the store, but the position and isSystem do not: cash is stored
// as non-system and still reads as system. Methods that are not stored keep their defaults.
TEST(CashRegisterSettingsTest, AStoredSystemMethodKeepsItsLabelAndSwitchInTheFixedOrder)
{
    const auto settings = withMethods({method("Other", "Divers"), method("Cash", "Liquide", false, false)});
    EXPECT_EQ(keysOf(settings.paymentMethods), systemKeys);
    EXPECT_EQ(settings.paymentMethods[0], (CashPaymentMethod{"cash", "Liquide", false, true}));
    EXPECT_EQ(settings.paymentMethods[5], (CashPaymentMethod{"other", "Divers", true, true}));
    EXPECT_EQ(settings.paymentMethods[1], CashPaymentMethod::systemMethods()[1]);
}

// All seven methods are stored as disabled, and cash alone comes back enabled, so the register is
// never left without a way to pay.
TEST(CashRegisterSettingsTest, WithNothingEnabledCashIsSwitchedBackOn)
{
    docdb::Array methods;
    for (const auto &key : systemKeys)
        methods.append(method(key, "X", false));
    methods.append(method("maison", "Maison", false));
    const auto settings = withMethods(methods);
    EXPECT_TRUE(settings.paymentMethods[0].enabled);
    EXPECT_FALSE(settings.paymentMethods[1].enabled);
    EXPECT_EQ(settings.enabledPaymentMethods().size(), 1);
}

TEST(CashRegisterSettingsTest, ALaterDuplicateKeyReplacesTheFirstAtItsPlaceAndMixedMethodsAreDropped)
{
    const auto settings = withMethods({method("a", "A1", true, true), method("Mixte", "Mixte"), method("b", "B"),
                                       method("mixed", "Mixed"), method("A", "A2", true, true), method("", "Vide"),
                                       method("c", "  "), "pas une map"});
    // Six system methods plus "a" and "b". The blank key, the blank label, both mixed methods and
    // the entry that is not a map are gone.
    ASSERT_EQ(settings.paymentMethods.size(), 8);
    // "A" normalizes to "a", so its label A2 wins while the place before "b" is kept. The stored
    // isSystem flag is ignored for a key outside the system set.
    EXPECT_EQ(settings.paymentMethods[6], (CashPaymentMethod{"a", "A2", true, false}));
    EXPECT_EQ(settings.paymentMethods[7], (CashPaymentMethod{"b", "B", true, false}));
}

// Only a real bool counts. Text falls back to the default, which is why "true" leaves
// discountsEnabled off and "false" leaves discountAmountEnabled on.
TEST(CashRegisterSettingsTest, FlagsAreReadStrictly)
{
    const auto settings = withMethods({method("maison", "Maison", "false", "true")});
    EXPECT_TRUE(settings.paymentMethods.last().enabled);
    EXPECT_FALSE(settings.paymentMethods.last().isSystem);

    const auto switches = CashRegisterSettings::fromMap(docdb::Map{{"discountsEnabled", "true"},
                                                                   {"discountPercentEnabled", false},
                                                                   {"discountAmountEnabled", "false"},
                                                                   {"cashDrawerEnabled", true}});
    EXPECT_FALSE(switches.discountsEnabled);
    EXPECT_FALSE(switches.discountPercentEnabled);
    EXPECT_TRUE(switches.discountAmountEnabled);
    EXPECT_TRUE(switches.cashDrawerEnabled);
}

struct PercentCase {
    docdb::Value stored;
    double read;
};

class MaxDiscountPercentTest : public ::testing::TestWithParam<PercentCase> {};

TEST_P(MaxDiscountPercentTest, IsClampedToOneToHundred)
{
    docdb::Map map;
    // A null case leaves the key out, which tests the default of 100 for a missing value. Stored
    // numbers are limited instead: 0 becomes 1 and 250 becomes 100.
    if (!GetParam().stored.isNull())
        map.insert("maxDiscountPercent", GetParam().stored);
    EXPECT_DOUBLE_EQ(CashRegisterSettings::fromMap(map).maxDiscountPercent, GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(Stored, MaxDiscountPercentTest,
                         ::testing::Values(PercentCase{0, 1.0}, PercentCase{250, 100.0}, PercentCase{{}, 100.0},
                                           PercentCase{12.5, 12.5}));

// The port passes through unchanged even above 65535, so code that opens the connection cannot
// count on a valid range.
TEST(CashRegisterSettingsTest, CopyWithClampsTheMaximumOnly)
{
    const auto copy = CashRegisterSettings::defaults().copyWith({.maxDiscountPercent = 0.0, .cashDrawerPort = 70000});
    EXPECT_DOUBLE_EQ(copy.maxDiscountPercent, 1.0);
    EXPECT_EQ(copy.cashDrawerPort, 70000);
}

// Outer spaces are removed from the texts, but the inner space and the lower case of "1b 70" are
// kept. Port 0 survives the round trip and is not replaced by the default 9100.
TEST(CashRegisterSettingsTest, OutOfRangePortsAndTrimmedTextsRoundTrip)
{
    auto settings = CashRegisterSettings::defaults().copyWith(
        {.cashDrawerIp = " 10.0.0.9 ", .cashDrawerPort = 0, .cashDrawerKickHex = " 1b 70 "});
    const auto map = settings.toMap();
    EXPECT_EQ(map.value("cashDrawerIp"), docdb::Value("10.0.0.9"));
    EXPECT_EQ(map.value("cashDrawerKickHex"), docdb::Value("1b 70"));
    // The percentage is written as a double even when it is a whole number such as 100.
    EXPECT_TRUE(map.value("maxDiscountPercent").isDouble());
    const auto read = CashRegisterSettings::fromMap(map);
    EXPECT_EQ(read.cashDrawerPort, 0);
    EXPECT_EQ(read.cashDrawerIp, "10.0.0.9");
    EXPECT_EQ(read.paymentMethods, settings.paymentMethods);
}

// Unlike the flags, these values have no silent fallback: even the text "9100" is not converted to
// a port.
TEST(CashRegisterSettingsTest, AWrongKindOfValueFailsTheRead)
{
    EXPECT_THROW(CashRegisterSettings::fromMap(docdb::Map{{"paymentMethods", "cash"}}), orders::StoredTypeError);
    EXPECT_THROW(CashRegisterSettings::fromMap(docdb::Map{{"cashDrawerPort", "9100"}}), orders::StoredTypeError);
    EXPECT_THROW(CashRegisterSettings::fromMap(docdb::Map{{"maxDiscountPercent", true}}), orders::StoredTypeError);
}
