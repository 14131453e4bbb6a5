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
    model.setProperty("isOpen", true);
    model.setProperty("lunchEnd", QStringLiteral("   "));
    model.setProperty("dinnerEnd", QStringLiteral(" minuit "));
    const RestaurantOpeningHours saved = model.editedDay();
    EXPECT_EQ(saved.lunchStart, QStringLiteral("11:30"));
    EXPECT_EQ(saved.lunchEnd, QString());
    EXPECT_EQ(saved.dinnerEnd, QStringLiteral("minuit"));
    EXPECT_EQ(OpeningHoursDialogModel::fromVariantMap(OpeningHoursDialogModel::toVariantMap(saved)), saved);
}

TEST(OpeningHoursDialogModelTest, DayNames)
{
    const std::pair<int, const char *> days[] = {{1, "Lundi"}, {3, "Mercredi"}, {7, "Dimanche"}, {0, "Jour"}, {8, "Jour"}};
    OpeningHoursDialogModel model;
    for (const auto &[day, name] : days) {
        model.setOpeningHours(RestaurantOpeningHours{.day = day});
        EXPECT_EQ(model.title(), QString::fromUtf8(name));
    }
}

} // namespace
