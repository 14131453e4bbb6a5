/*
 * Checks the model behind the dialog that edits one day's opening hours. A day goes in through
 * setOpeningHours, the fields change through Qt properties by name, and editedDay gives back the
 * day to save while errorText tells what prevents it. The model holds its times apart from the
 * open switch: a closed day comes back without times and without error, yet opening it again
 * restores them.
 */
#include "features/restaurant/presentation/opening_hours_dialog_model.h"

#include <gtest/gtest.h>

using restaurant::OpeningHoursDialogModel;
using restaurant::RestaurantOpeningHours;

namespace {

TEST(OpeningHoursDialogModelTest, AClosedDayOpenedTakesTheUsualHours)
{
    OpeningHoursDialogModel model;
    model.setOpeningHours(RestaurantOpeningHours{.day = 1, .isOpen = false});
    EXPECT_EQ(model.title(), QStringLiteral("Lundi"));
    EXPECT_EQ(model.editedDay(), (RestaurantOpeningHours{.day = 1, .isOpen = false}));
    // The day came in without times, so opening it brings in the usual ones, which the closed
    // result above left out.
    model.setProperty("isOpen", true);
    EXPECT_EQ(model.editedDay(), (RestaurantOpeningHours{.day = 1,
                                                         .isOpen = true,
                                                         .lunchStart = QStringLiteral("12:00"),
                                                         .lunchEnd = QStringLiteral("14:00"),
                                                         .dinnerStart = QStringLiteral("19:00"),
                                                         .dinnerEnd = QStringLiteral("21:30")}));
}

TEST(OpeningHoursDialogModelTest, TimesSurviveTheSwitchAndAreKeptAsTyped)
{
    OpeningHoursDialogModel model;
    model.setOpeningHours(RestaurantOpeningHours{.day = 6,
                                                 .isOpen = true,
                                                 .lunchStart = QStringLiteral("11:30"),
                                                 .lunchEnd = QStringLiteral("15:00"),
                                                 .dinnerStart = QStringLiteral("18:00"),
                                                 .dinnerEnd = QStringLiteral("23:00")});
    model.setProperty("isOpen", false);
    EXPECT_EQ(model.editedDay(), (RestaurantOpeningHours{.day = 6, .isOpen = false}));
    // Reopening must bring back 11:30, the day's own time, and not the usual 12:00.
    model.setProperty("isOpen", true);
    // A field of blanks is saved as empty, and surrounding spaces are trimmed. Words such as
    // "minuit" pass through editedDay unchanged: the check on times is errorText's part, not a
    // filter here.
    model.setProperty("lunchEnd", QStringLiteral("   "));
    model.setProperty("dinnerEnd", QStringLiteral(" minuit "));
    const RestaurantOpeningHours saved = model.editedDay();
    EXPECT_EQ(saved.lunchStart, QStringLiteral("11:30"));
    // Qt treats a null and an empty string as equal, so this accepts either.
    EXPECT_EQ(saved.lunchEnd, QString());
    EXPECT_EQ(saved.dinnerEnd, QStringLiteral("minuit"));
    EXPECT_EQ(OpeningHoursDialogModel::fromVariantMap(OpeningHoursDialogModel::toVariantMap(saved)), saved);
}

TEST(OpeningHoursDialogModelTest, OnlyTimesOfDayCanBeSaved)
{
    // Each row changes one field of a day holding the usual hours, so the other end of its service
    // stays known. An hour may have one digit, but the colon is required and 24:00 is out of
    // range. The end must be strictly later than the start: 14:00 to 14:00 fails, 21:29 to 21:30
    // passes. The case 9:15 against 19:00 needs a comparison as times, since as text "9:15" sorts
    // after "19:00". An empty end is not compared.
    const struct {
        const char *field;
        const char *typed;
        const char *error;
    } cases[] = {
        {"lunchStart", "25:99", "Début service midi : heure invalide \"25:99\". Saisissez une heure entre 00:00 et 23:59 (HH:MM)."},
        {"lunchEnd", "14:60", "Fin service midi : heure invalide \"14:60\". Saisissez une heure entre 00:00 et 23:59 (HH:MM)."},
        {"dinnerEnd", " minuit ", "Fin service soir : heure invalide \"minuit\". Saisissez une heure entre 00:00 et 23:59 (HH:MM)."},
        {"dinnerStart", "24:00", "Début service soir : heure invalide \"24:00\". Saisissez une heure entre 00:00 et 23:59 (HH:MM)."},
        {"dinnerStart", "1900", "Début service soir : heure invalide \"1900\". Saisissez une heure entre 00:00 et 23:59 (HH:MM)."},
        {"lunchStart", " 9:05 ", ""},
        {"dinnerEnd", "23:59", ""},
        {"lunchEnd", "   ", ""},
        // Against the other end of its service (12:00 - 14:00 and 19:00 - 21:30 by default).
        {"lunchEnd", "11:00", "Service midi : la fin (11:00) doit être après le début (12:00)."},
        {"lunchStart", "14:00", "Service midi : la fin (14:00) doit être après le début (14:00)."},
        {"dinnerEnd", " 9:15", "Service soir : la fin (9:15) doit être après le début (19:00)."},
        {"dinnerStart", "21:29", ""},
        {"lunchStart", "", ""},
    };
    for (const auto &c : cases) {
        OpeningHoursDialogModel model;
        model.setOpeningHours(RestaurantOpeningHours{.day = 2, .isOpen = true});
        model.setProperty(c.field, QString::fromUtf8(c.typed));
        EXPECT_EQ(model.errorText(), QString::fromUtf8(c.error)) << c.field << " " << c.typed;
        model.setProperty("isOpen", false);
        EXPECT_EQ(model.errorText(), QString()) << "a closed day keeps its times without saving them";
    }
}

TEST(OpeningHoursDialogModelTest, DayNames)
{
    // Days run from 1 for Monday to 7 for Sunday; 0 and 8 sit just outside and get the neutral
    // title instead of a wrong name.
    const std::pair<int, const char *> days[] = {{1, "Lundi"}, {3, "Mercredi"}, {7, "Dimanche"}, {0, "Jour"}, {8, "Jour"}};
    OpeningHoursDialogModel model;
    for (const auto &[day, name] : days) {
        model.setOpeningHours(RestaurantOpeningHours{.day = day});
        EXPECT_EQ(model.title(), QString::fromUtf8(name));
    }
}

} // namespace
