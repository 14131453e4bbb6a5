/*
 * Checks the form that stands between a stored profile and the settings fields. fromProfile turns
 * the profile into texts and choices, the user's edits change those, and toProfile parses, trims
 * and completes them into a profile to save. Texts stay exactly as typed inside the form;
 * fallbacks apply only to the profile that toProfile returns. Going in, unknown or missing values
 * are also replaced by ones the fields can show.
 */
#include "features/restaurant/presentation/restaurant_profile_form.h"

#include <gtest/gtest.h>

using namespace restaurant;

namespace {

// Starts from the default profile and replaces the given fields, so a test states only the texts
// it is about.
RestaurantProfileForm formWith(const QHash<QString, QString> &texts)
{
    RestaurantProfileForm form = RestaurantProfileForm::fromProfile(RestaurantProfile::defaults());
    for (auto it = texts.begin(); it != texts.end(); ++it)
        form.texts.insert(it.key(), it.value());
    return form;
}

} // namespace

TEST(RestaurantProfileFormTest, TypedNumbersSaveThroughTheirFallBacks)
{
    struct Case {
        const char *vat;
        double savedVat;
        const char *invoice;
        int savedInvoice;
        const char *capacity;
        int savedCapacity;
    };
    const Case cases[] = {
        {"5,5", 5.5, "0042", 42, "12", 12}, {" 5.5 ", 5.5, "0", 1, "", 0},   {"-3", 10, "-2", 1, "-4", 0},
        {"abc", 10, "abc", 1, "abc", 0},    {"", 10, "", 1, "0", 0},        {"nan", 10, "7", 7, "1e3", 0},
        {"inf", 10, "1", 1, " 8 ", 8},      {"0", 0, "99999999999", 1, "3.5", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.vat) + " / " + c.invoice + " / " + c.capacity);
        const RestaurantProfile saved = formWith({{QStringLiteral("defaultVatOnSite"), QString::fromLatin1(c.vat)},
                                                  {QStringLiteral("defaultVatTakeaway"), QString::fromLatin1(c.vat)},
                                                  {QStringLiteral("nextInvoiceNumber"), QString::fromLatin1(c.invoice)},
                                                  {QStringLiteral("capacity"), QString::fromLatin1(c.capacity)}})
                                            .toProfile();
        // Exact comparison of doubles is fine here: 5.5, 10 and 0 have exact binary forms.
        EXPECT_EQ(saved.defaultVatOnSite, c.savedVat);
        EXPECT_EQ(saved.defaultVatTakeaway, c.savedVat);
        EXPECT_EQ(saved.nextInvoiceNumber, c.savedInvoice);
        EXPECT_EQ(saved.capacity, c.savedCapacity);
    }
}

TEST(RestaurantProfileFormTest, EmptyTextsSaveTheirDefaultsAndTheFormKeepsThem)
{
    RestaurantProfileForm form = formWith({{QStringLiteral("name"), QStringLiteral("  ")},
                                           {QStringLiteral("tradeName"), QString()},
                                           {QStringLiteral("country"), QString()},
                                           {QStringLiteral("currency"), QString()},
                                           {QStringLiteral("timezone"), QString()},
                                           {QStringLiteral("locale"), QString()},
                                           {QStringLiteral("legalName"), QStringLiteral("  SAS Le Port ")}});
    const RestaurantProfile saved = form.toProfile();
    EXPECT_EQ(saved.name, QStringLiteral("Orvanel"));
    // An empty trade name takes the name being saved, which here is itself the default; the last
    // check of this test tells the two apart.
    EXPECT_EQ(saved.tradeName, QStringLiteral("Orvanel"));
    EXPECT_EQ(saved.country, QStringLiteral("France"));
    EXPECT_EQ(saved.currency, QStringLiteral("EUR"));
    EXPECT_EQ(saved.timezone, QStringLiteral("Europe/Paris"));
    EXPECT_EQ(saved.locale, QStringLiteral("fr-FR"));
    EXPECT_EQ(saved.legalName, QStringLiteral("SAS Le Port"));
    // toProfile leaves the form alone, so a field the user blanked does not fill itself in on
    // saving.
    EXPECT_EQ(form.texts.value(QStringLiteral("name")), QStringLiteral("  "));

    form.texts.insert(QStringLiteral("name"), QStringLiteral("Chez Lou"));
    EXPECT_EQ(form.toProfile().tradeName, QStringLiteral("Chez Lou"));
}

TEST(RestaurantProfileFormTest, TheAddressIsComposedFromItsNonEmptyLines)
{
    // Postal code and city share one line, joined by a space; with the city empty the line is just
    // "13002", with no trailing space.
    const QHash<QString, QString> base{{QStringLiteral("addressLine1"), QStringLiteral(" 3 quai Est ")},
                                       {QStringLiteral("addressLine2"), QString()},
                                       {QStringLiteral("postalCode"), QStringLiteral("13002")},
                                       {QStringLiteral("city"), QString()}};
    QHash<QString, QString> typed = base;
    typed.insert(QStringLiteral("country"), QStringLiteral("France"));
    EXPECT_EQ(formWith(typed).toProfile().address, QStringLiteral("3 quai Est\n13002\nFrance"));

    typed.insert(QStringLiteral("country"), QString());
    const RestaurantProfile withoutCountry = formWith(typed).toProfile();
    // The address uses the country as typed, while the country field gets its fallback: the saved
    // country is France although the address does not mention it.
    EXPECT_EQ(withoutCountry.address, QStringLiteral("3 quai Est\n13002"));
    EXPECT_EQ(withoutCountry.country, QStringLiteral("France"));

    typed.insert(QStringLiteral("city"), QStringLiteral("Marseille"));
    EXPECT_EQ(formWith(typed).toProfile().address, QStringLiteral("3 quai Est\n13002 Marseille"));
}

TEST(RestaurantProfileFormTest, TheFormStartsFromTheProfile)
{
    RestaurantProfile profile;
    profile.name = QStringLiteral("Chez Lou");
    profile.tradeName = QStringLiteral("  ");
    profile.addressLine1.clear();
    profile.address = QStringLiteral("3 quai Est\n13002 Marseille");
    profile.businessType = QStringLiteral("brasserie");
    profile.capacity = 0;
    profile.defaultVatOnSite = 20;
    profile.defaultVatTakeaway = 5.5;
    profile.nextInvoiceNumber = 42;
    profile.enabledSalesModes = {QStringLiteral("salle"), QStringLiteral("emporter"), QStringLiteral("drive")};
    // The stored order of days is not relied on: reversed here, the week must come out with Monday
    // first, because the rows are addressed by position.
    std::reverse(profile.openingHours.begin(), profile.openingHours.end());

    RestaurantProfileForm form = RestaurantProfileForm::fromProfile(profile);
    EXPECT_EQ(form.texts.value(QStringLiteral("tradeName")), QStringLiteral("Chez Lou"));
    // With no first address line, the whole composed address goes into that field, line break
    // included, so nothing stored is lost from view.
    EXPECT_EQ(form.texts.value(QStringLiteral("addressLine1")), profile.address);
    // A capacity of 0 shows as an empty field, the counterpart of an empty field saving as 0.
    EXPECT_EQ(form.texts.value(QStringLiteral("capacity")), QString());
    EXPECT_EQ(form.texts.value(QStringLiteral("defaultVatOnSite")), QStringLiteral("20"));
    EXPECT_EQ(form.texts.value(QStringLiteral("defaultVatTakeaway")), QStringLiteral("5.5"));
    EXPECT_EQ(form.texts.value(QStringLiteral("nextInvoiceNumber")), QStringLiteral("42"));
    // A business type the form does not offer becomes "restaurant" on loading, and the save
    // further down writes that replacement.
    EXPECT_EQ(form.businessType, QStringLiteral("restaurant"));
    ASSERT_EQ(form.openingHours.size(), 7);
    EXPECT_EQ(form.openingHours.first().day, 1);

    // Unknown sales modes are kept; the saved list is sorted.
    form.enabledSalesModes.insert(QStringLiteral("livraison"));
    EXPECT_EQ(form.toProfile().enabledSalesModes,
              (QStringList{QStringLiteral("drive"), QStringLiteral("emporter"), QStringLiteral("livraison"),
                           QStringLiteral("salle")}));
    EXPECT_EQ(form.toProfile().businessType, QStringLiteral("restaurant"));
    // Pins the number of text fields, so adding or removing one has to be matched here.
    EXPECT_EQ(RestaurantProfileForm::fields().size(), 35);
}

TEST(RestaurantProfileFormTest, AnEditedDayReplacesItsEntryAndReadsInItsRow)
{
    RestaurantProfileForm form = RestaurantProfileForm::fromProfile(RestaurantProfile::defaults());
    EXPECT_EQ(RestaurantProfileForm::hoursSummary(form.openingHours.at(1)), QStringLiteral("12:00-14:00 - 19:00-21:30"));
    // Replaced by its day number, 2, which is index 1 of the sorted week.
    form.replaceDay(RestaurantOpeningHours{.day = 2, .isOpen = false});
    EXPECT_EQ(RestaurantProfileForm::hoursSummary(form.openingHours.at(1)), QStringLiteral("Ferme"));
    EXPECT_EQ(form.toProfile().openingHours.at(1), (RestaurantOpeningHours{.day = 2, .isOpen = false}));

    // A service with just one of its two times is left out of the summary. Days built without
    // isOpen count as open: day 4 below gives an empty text, not "Ferme".
    const RestaurantOpeningHours lunchOnly{.day = 3, .lunchStart = QStringLiteral("11:30"), .lunchEnd = QStringLiteral("15:00"),
                                           .dinnerStart = QStringLiteral("19:00")};
    EXPECT_EQ(RestaurantProfileForm::hoursSummary(lunchOnly), QStringLiteral("11:30-15:00"));
    EXPECT_EQ(RestaurantProfileForm::hoursSummary(RestaurantOpeningHours{.day = 4}), QString());
}
