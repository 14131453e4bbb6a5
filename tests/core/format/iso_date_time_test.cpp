#include "core/format/iso_date_time.h"

#include <gtest/gtest.h>

using namespace core;

TEST(LocalIsoText, WritesMillisecondsAndOptionalMicroseconds)
{
    const QDateTime t(QDate(2026, 3, 14), QTime(19, 5, 33, 120));
    EXPECT_EQ(toLocalIsoText(t), "2026-03-14T19:05:33.120");
    EXPECT_EQ(toLocalIsoText(t, 45), "2026-03-14T19:05:33.120045");
}

TEST(IsoParsing, AcceptsTheFormsDocumentsHold)
{
    struct Case { const char *text; bool parses; };
    const Case cases[] = {
        {"2026-03-14T19:05:33.120", true}, {"2026-03-14T19:05:33.120045", true}, {"2026-03-14", true},
        {"2026-03-14T19:05", true},        {"2026-03-14T18:05:33Z", true},       {"2026-03-14T19:05:33+01:00", true},
        {"2026-02-30T10:00:00", false},    {"14/03/2026", false},                {"", false}, {"now", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseIsoDateTime(c.text).has_value(), c.parses) << c.text;
    EXPECT_EQ(*parseIsoDateTime("2026-03-14T19:05:33.120"), QDateTime(QDate(2026, 3, 14), QTime(19, 5, 33, 120)));
    EXPECT_EQ(parseIsoDateTime("2026-03-14T18:05:33Z")->toUTC().time(), QTime(18, 5, 33));
}

TEST(DateReaders, CatalogReaderIgnoresStoreTimestamps)
{
    const docdb::Value stamp(docdb::Timestamp{1'700'000'000'000'000});
    EXPECT_TRUE(readLenientDateTime(stamp).has_value());
    EXPECT_FALSE(readIsoTextDateTime(stamp).has_value());
    EXPECT_FALSE(readLenientDateTime(docdb::Value(12)).has_value());
}
