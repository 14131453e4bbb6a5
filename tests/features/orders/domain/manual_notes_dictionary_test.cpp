/*
 * Checks the list of ready-made notes: its clean-up, its reading from a stored map and its writing
 * back. The constructor, copyWith and fromMap all apply the same clean-up, so equal notes give
 * equal dictionaries whichever way they came in. Reading tells a missing document from a
 * deliberately emptied list.
 */
#include "features/orders/domain/manual_notes_dictionary.h"
#include "features/orders/domain/stored_type_error.h"

#include <gtest/gtest.h>

using orders::ManualNotesDictionary;

TEST(ManualNotesDictionary, NormalisedWhateverTheSource)
{
    // Entries are trimmed, blanks dropped and repeats removed without regard to case. The first
    // spelling stays, so "Sans oignon" wins over "SANS OIGNON".
    const QStringList typed{" Sans oignon", "SANS OIGNON", "", "   ", "Bien cuit "};
    const QStringList expected{"Sans oignon", "Bien cuit"};
    EXPECT_EQ(ManualNotesDictionary(typed).notes(), expected);
    EXPECT_EQ(ManualNotesDictionary().copyWith(typed).notes(), expected);
    const docdb::Array stored{" Sans oignon", "sans oignon", "", "Bien cuit "};
    EXPECT_EQ(ManualNotesDictionary::fromMap(docdb::Map{{"notes", stored}}).notes(), expected);

    // Adding a note that differs just in case must give an equal dictionary.
    const ManualNotesDictionary current({"Bien cuit"});
    EXPECT_EQ(current.copyWith(current.notes() + QStringList{"bien cuit"}), current);
}

TEST(ManualNotesDictionary, ReadingFallsBackToTheDefaultsOnlyWithoutAnyKey)
{
    const QStringList defaults{"Sans oignon", "Sans tomate", "Sauce a part", "Bien cuit", "A point", "Sans glacons"};
    // An emptied list must stay empty and not bring the defaults back, and a map with some other
    // key already counts as saved.
    const struct {
        const char *name;
        std::optional<docdb::Map> data;
        QStringList notes;
    } cases[] = {
        {"no document", std::nullopt, defaults},
        {"no key", docdb::Map{}, defaults},
        {"empty list", docdb::Map{{"notes", docdb::Array{}}}, {}},
        {"keys without notes", docdb::Map{{"updatedAt", "2026-03-14T12:00:00.000"}}, {}},
        {"numbers as text", docdb::Map{{"notes", docdb::Array{12, 2.5, "A point"}}}, {"12", "2.5", "A point"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ManualNotesDictionary::fromMap(c.data).notes(), c.notes) << c.name;
    // A single text where a list belongs is rejected with an error and does not fall back to the
    // defaults.
    EXPECT_THROW(ManualNotesDictionary::fromMap(docdb::Map{{"notes", "Sans oignon"}}), orders::StoredTypeError);
}

TEST(ManualNotesDictionary, StoredFormHoldsTheNotesAndTheTimeOfTheSave)
{
    // The match stops after ".25", so further digits of the 250 milliseconds are left open.
    const QDateTime now(QDate(2026, 3, 14), QTime(12, 30, 15, 250), Qt::LocalTime);
    const docdb::Map map = ManualNotesDictionary({"A point", " a point "}).toMap(now);
    EXPECT_EQ(map.keys(), (QStringList{"notes", "updatedAt"}));
    EXPECT_EQ(map.value("notes"), docdb::Value(docdb::Array{"A point"}));
    EXPECT_TRUE(map.value("updatedAt").toString().startsWith("2026-03-14T12:30:15.25"));
}
