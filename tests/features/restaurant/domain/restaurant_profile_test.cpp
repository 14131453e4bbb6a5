/*
 * Pins how a restaurant profile is read from loosely typed documents, written back and copied with
 * changes. Reading forgives a great deal, filling gaps from older keys, a nested profile or
 * defaults, but a few numbers are strict and throw. Writing must produce a fixed set of keys that
 * reads back to an equal profile. Opening hours and the name shown for the restaurant have their
 * own rules, tested with small tables of cases.
 */
#include "features/restaurant/domain/restaurant_profile.h"
#include "features/restaurant/domain/restaurant_display_name.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace restaurant;
using docdb::Array;
using docdb::Map;
using docdb::Value;

namespace {

// Days are numbered from 1 for Monday to 7 for Sunday, while the list starts at 0. Other numbers
// are out of range.
RestaurantOpeningHours day(const RestaurantProfile &profile, int number)
{
    return profile.openingHours.at(number - 1);
}

} // namespace

TEST(RestaurantProfileReading, EmptyOrNameOnlyDocumentsFallBackToDefaults)
{
    EXPECT_EQ(RestaurantProfile::fromMap({}), RestaurantProfile::defaults());

    const auto profile = RestaurantProfile::fromMap({{"name", "Chez Lou"}});
    EXPECT_EQ(profile.name, "Chez Lou");
    // Reading copies the name into a missing trade name; `copyWith` does not, as the writing test
    // below shows.
    EXPECT_EQ(profile.tradeName, "Chez Lou");
    EXPECT_EQ(profile.country, "France");
    EXPECT_EQ(profile.paymentTerms, "Paiement comptant a reception de facture.");
    EXPECT_EQ(profile.latePenaltyTerms, "") << "a missing latePenaltyTerms reads empty, not the default text";
    EXPECT_EQ(profile.openingHours, RestaurantProfile::defaultOpeningHours());
}

TEST(RestaurantProfileReading, LegacyAndOddValuesReadLeniently)
{
    // Each key carries a different oddity. A numeric name becomes text, a null counts as absent,
    // and an empty `addressLine1` gives way to the older `address`. `5,5` is read with a decimal
    // comma, a capacity of -4 is raised to 0 and an invoice number of 0 to 1. A list of sales
    // modes with nothing but blanks is treated as no list.
    const auto profile = RestaurantProfile::fromMap({
        {"name", 75},
        {"tradeName", Value()},
        {"address", "3 rue Haute"},
        {"addressLine1", ""},
        {"city", "Nantes"},
        {"restaurantProfile", Map{{"city", "Rennes"}, {"siret", "123"}, {"currency", "CHF"}}},
        {"defaultVatTakeaway", "5,5"},
        {"defaultVatOnSite", "dix"},
        {"capacity", "-4"},
        {"nextInvoiceNumber", 0},
        {"enabledSalesModes", Array{" ", "", Value()}},
        {"timezone", Value()},
    });
    EXPECT_EQ(profile.name, "75");
    EXPECT_EQ(profile.tradeName, "75");
    EXPECT_EQ(profile.addressLine1, "3 rue Haute");
    EXPECT_EQ(profile.city, "Nantes") << "top-level keys win over the nested profile";
    EXPECT_EQ(profile.siret, "123");
    EXPECT_EQ(profile.currency, "CHF");
    EXPECT_DOUBLE_EQ(profile.defaultVatTakeaway, 5.5);
    EXPECT_DOUBLE_EQ(profile.defaultVatOnSite, 10.0);
    EXPECT_EQ(profile.capacity, 0);
    EXPECT_EQ(profile.nextInvoiceNumber, 1);
    EXPECT_EQ(profile.enabledSalesModes, RestaurantProfile::defaultSalesModes());
    EXPECT_EQ(profile.timezone, "Europe/Paris");

    // Fractions are cut off, not rounded: 42.9 gives 42 and 17.6 gives 17. Sales modes are
    // trimmed, and a number among them becomes text.
    const auto numbers = RestaurantProfile::fromMap({{"capacity", 42.9},
                                                     {"nextInvoiceNumber", 17.6},
                                                     {"defaultVatOnSite", 20},
                                                     {"enabledSalesModes", Array{" salle ", 3, "livraison"}}});
    EXPECT_EQ(numbers.capacity, 42);
    EXPECT_EQ(numbers.nextInvoiceNumber, 17);
    EXPECT_DOUBLE_EQ(numbers.defaultVatOnSite, 20.0);
    EXPECT_EQ(numbers.enabledSalesModes, QStringList({"salle", "3", "livraison"}));
}

TEST(RestaurantProfileReading, OpeningHoursAsMapKeyedByDayOrList)
{
    // A key may be a French day name, whatever its capitals, or a day number. Unknown keys are
    // ignored, and an entry that is not a map leaves that day at its default.
    const auto keyed = RestaurantProfile::fromMap({{"openingHours", Map{
        {"lundi", Map{{"open", false}}},
        {"7", Map{{"open", false}}},
        {"Mercredi", Map{{"lunchStart", " 11:30 "}, {"lunchEnd", "15:00"}, {"dinnerStart", ""}}},
        {"holiday", Map{{"open", false}}},
        {"2", "closed"},
    }}});
    EXPECT_FALSE(day(keyed, 1).isOpen);
    EXPECT_FALSE(day(keyed, 7).isOpen);
    EXPECT_EQ(day(keyed, 7).day, 7);
    EXPECT_EQ(day(keyed, 2), RestaurantProfile::defaultOpeningHours().at(1));
    // Times are trimmed, and a blank one becomes no time at all. With no open flag given, the day
    // counts as open.
    EXPECT_EQ(day(keyed, 3).lunchStart, "11:30");
    EXPECT_EQ(day(keyed, 3).dinnerStart, std::nullopt);
    EXPECT_TRUE(day(keyed, 3).isOpen);

    // In a list the day comes from each entry. Entries that are not maps and days beyond 7 are
    // skipped, 3.0 is accepted as day 3, and `isOpen` is used before the older `open` as soon as
    // its key is present.
    const auto listed = RestaurantProfile::fromMap({{"openingHours", Array{
        "noise",
        Map{{"day", 3.0}, {"isOpen", false}, {"open", true}},
        Map{{"day", 3}, {"isOpen", true}},
        Map{{"day", 9}, {"isOpen", false}},
        Map{{"day", 5}, {"isOpen", Value()}, {"open", false}},
    }}});
    EXPECT_FALSE(day(listed, 3).isOpen) << "the first entry of a day wins";
    EXPECT_TRUE(day(listed, 5).isOpen) << "a present but null isOpen means open";
    // The result is a full week whatever was given; days not mentioned keep their default hours.
    EXPECT_EQ(listed.openingHours.size(), 7);
    EXPECT_EQ(day(listed, 2), RestaurantProfile::defaultOpeningHours().at(1));
}

TEST(RestaurantProfileReading, NonNumericCountersAreFormatErrors)
{
    // These stay strict although other fields accept text: capacity reads `-4` from a string, but
    // an invoice number given as `"12"` is refused. A day given as text inside a list is refused
    // too, even though a text key works in the map form.
    EXPECT_THROW(RestaurantProfile::fromMap({{"nextInvoiceNumber", "12"}}), std::invalid_argument);
    EXPECT_THROW(RestaurantProfile::fromMap({{"openingHours", Array{Map{{"day", "2"}}}}}), std::invalid_argument);
}

TEST(RestaurantProfileWriting, DocumentHoldsEveryKeyAndReadsBack)
{
    auto profile = RestaurantProfile::defaults().copyWith({
        .name = "Le Quai",
        .siren = "552100554",
        .nextInvoiceNumber = 42,
        .enabledSalesModes = QStringList{"salle", "livraison"},
        .defaultVatTakeaway = 5.5,
        .capacity = 60,
    });
    const Map map = profile.toMap();
    const QStringList expectedKeys = {
        "name", "legalName", "tradeName", "logoUrl", "address", "addressLine1", "addressLine2", "postalCode", "city",
        "country", "phone", "email", "billingPhone", "billingEmail", "siren", "siret", "vatNumber", "legalForm",
        "shareCapital", "rcsCity", "apeCode", "iban", "bic", "paymentTerms", "latePenaltyTerms", "recoveryIndemnity",
        "invoicePrefix", "nextInvoiceNumber", "invoiceLegalNotice", "currency", "timezone", "locale", "businessType",
        "enabledSalesModes", "defaultVatOnSite", "defaultVatTakeaway", "capacity", "managerContactName",
        "openingHours", "updatedAt"};
    QStringList sortedExpected = expectedKeys;
    sortedExpected.sort();
    // The comparison is exact in both directions, so a key added to or removed from `toMap` must
    // be changed in this list as well.
    EXPECT_EQ(map.keys(), sortedExpected);
    // Integers and doubles are separate types in a document, and a rate must stay a double even
    // when it is a whole number.
    EXPECT_TRUE(map.value("nextInvoiceNumber").isInteger());
    EXPECT_TRUE(map.value("defaultVatOnSite").isDouble());
    EXPECT_TRUE(map.value("capacity").isInteger());
    // Monday is closed by default, and its missing times are written as explicit nulls instead of
    // being left out.
    EXPECT_EQ(map.value("openingHours").toArray().first(),
              Value(Map{{"day", 1}, {"isOpen", false}, {"lunchStart", Value()}, {"lunchEnd", Value()},
                        {"dinnerStart", Value()}, {"dinnerEnd", Value()}}));
    EXPECT_TRUE(QDateTime::fromString(map.value("updatedAt").toString(), Qt::ISODateWithMs).isValid());

    EXPECT_EQ(RestaurantProfile::fromMap(map), profile);
    EXPECT_EQ(profile.tradeName, "Orvanel") << "copyWith keeps fields it is not given";
}

TEST(OpeningHoursCopy, ClearFlagsWinOverTimesGivenBeside)
{
    // Tuesday is open by default from 12:00 to 14:00 and from 19:00 to 21:30; the expected values
    // below start from these hours.
    const RestaurantOpeningHours tuesday = RestaurantProfile::defaultOpeningHours().at(1);
    struct Case {
        const char *what;
        RestaurantOpeningHours::Changes changes;
        RestaurantOpeningHours expected;
    };
    // A clear flag removes both ends of its range, whatever is given beside it: the 11:00 start in
    // the first case and the 23:00 end in the last are dropped. In the middle case only the end of
    // lunch moves, from 14:00 to 15:00.
    const Case cases[] = {
        {"closing clears both ranges",
         {.isOpen = false, .lunchStart = "11:00", .clearLunch = true, .clearDinner = true},
         {.day = 2, .isOpen = false}},
        {"a given time replaces, an absent one keeps",
         {.isOpen = true, .lunchEnd = "15:00"},
         {2, true, "12:00", "15:00", "19:00", "21:30"}},
        {"clearing only dinner",
         {.isOpen = true, .dinnerEnd = "23:00", .clearDinner = true},
         {2, true, "12:00", "14:00", std::nullopt, std::nullopt}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tuesday.copyWith(c.changes), c.expected) << c.what;
}

TEST(RestaurantDisplayName, TradeNameThenNameThenTheProduct)
{
    struct Case {
        const char *tradeName;
        const char *name;
        const char *expected;
    };
    // A trade name of spaces counts as empty, and the name used in its place is trimmed. The
    // product's own name appears only when both are blank.
    const Case cases[] = {
        {"Le Bistrot du Port", "SARL Port", "Le Bistrot du Port"},
        {"  ", " Chez Lea ", "Chez Lea"},
        {"", "", "Orvanel"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(restaurantDisplayName(QString::fromUtf8(c.tradeName), QString::fromUtf8(c.name)), c.expected)
            << c.tradeName << " / " << c.name;
}
