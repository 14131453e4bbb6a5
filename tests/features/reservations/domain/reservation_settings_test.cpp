/*
 * Checks how reservation settings are read from a stored document map and written back. Reading
 * tolerates missing keys and wrongly typed flags by using defaults, but refuses a list key that
 * holds something other than a list. Writing is checked through the resulting map and by reading
 * it back into an equal object.
 */
#include "features/reservations/domain/reservation_settings.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace reservations;
using docdb::Array;
using docdb::Map;

TEST(ReservationSettings, MissingDocumentAndMissingMapsReadAsTheDefaults)
{
    const auto defaults = ReservationSettings::fromMap({});
    EXPECT_TRUE(defaults.displayPhone);
    EXPECT_FALSE(defaults.enableCallButton || defaults.enableSmsButton || defaults.enableEditButton
                 || defaults.enableBackButton);
    ASSERT_EQ(defaults.messageTemplates.size(), 2);
    EXPECT_EQ(defaults.messageTemplates[0].id, "confirmation");
    EXPECT_EQ(defaults.messageTemplates[1].title, "Refus");
    EXPECT_TRUE(defaults.messageTemplates[1].system);
    EXPECT_EQ(defaults.kitchenAutoPrintMidiTime, "11:30");
    EXPECT_EQ(defaults.kitchenAutoPrintSoirTime, "18:00");

    // An empty template list counts as missing and brings the default templates back.
    const auto noMaps = ReservationSettings::fromMap({{"displayPhone", false}, {"messageTemplates", Array{}}});
    EXPECT_FALSE(noMaps.displayPhone);
    EXPECT_FALSE(noMaps.enableCallButton);
    EXPECT_TRUE(noMaps.notifyOnCancel && noMaps.notificationSoundEnabled);
    EXPECT_EQ(noMaps.messageTemplates, ReservationMessageTemplate::defaults());
}

TEST(ReservationSettings, ReadsFlagsLeniently)
{
    // Flags must be real booleans: the number 1 does not turn SMS on, and the text "false" leaves
    // sound on, its default.
    const auto s = ReservationSettings::fromMap(
        {{"displayReservationSource", "true"},
         {"actions", Map{{"call", true}, {"sms", 1}}},
         {"notifications", Map{{"sound", "false"}, {"vibration", false}}},
         {"customFields", Array{Map{{"id", 17}, {"label", "Allergies"}, {"visible", false}}, "noise"}},
         {"messageTemplates", Array{"noise"}},
         {"kitchenPrint", Map{{"autoMidiTime", "12:15"}}}});
    EXPECT_FALSE(s.displayReservationSource);
    EXPECT_TRUE(s.enableCallButton);
    EXPECT_FALSE(s.enableSmsButton);
    EXPECT_TRUE(s.notificationSoundEnabled);
    EXPECT_FALSE(s.notificationVibrationEnabled);
    ASSERT_EQ(s.customFields.size(), 1);
    // The numeric id 17 is turned into text, and the last flag, missing from the map, reads as
    // true. The "noise" entry is not a map and is dropped.
    EXPECT_EQ(s.customFields[0], (ReservationCustomField{"17", "Allergies", false, true}));
    // The stored list was not empty, so losing its only unreadable entry leaves no templates
    // rather than the defaults.
    EXPECT_TRUE(s.messageTemplates.isEmpty());
    EXPECT_EQ(s.kitchenAutoPrintMidiTime, "12:15");
    EXPECT_EQ(s.kitchenAutoPrintSoirTime, "18:00");

    // Bad entries inside a list are skipped, but a value that is not a list at all throws.
    EXPECT_THROW(ReservationSettings::fromMap({{"customFields", "x"}}), std::invalid_argument);
    EXPECT_THROW(ReservationSettings::fromMap({{"messageTemplates", Map{}}}), std::invalid_argument);
}

TEST(ReservationSettings, WritesEveryKeyWithALocalUpdateTimeAndReadsItBack)
{
    // Designated initialisers must follow the order in which the fields are declared.
    const auto settings = ReservationSettings::defaults().copyWith(
        {.customFields = QList<ReservationCustomField>{{"1", "Table", true, true}}, .enableSmsButton = true});
    const Map map = settings.toMap(QDateTime(QDate(2026, 3, 14), QTime(12, 5, 7), Qt::LocalTime));
    // Written as local time with milliseconds and no zone suffix.
    EXPECT_EQ(map.value("updatedAt").toString(), "2026-03-14T12:05:07.000");
    EXPECT_TRUE(map.value("actions").toMap().value("sms").toBool());
    EXPECT_EQ(map.value("messageTemplates").toArray().size(), 2);
    // Counts top-level keys, so adding or removing one means changing this number.
    EXPECT_EQ(map.size(), 10);
    EXPECT_EQ(ReservationSettings::fromMap(map), settings);
}
