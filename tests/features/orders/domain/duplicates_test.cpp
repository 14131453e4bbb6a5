/*
 * Checks how sessions with the same number in the same service are told apart by letters, reported
 * as conflicts and merged. Groups are formed by session kind, number and service key, and letters
 * follow the opening time, then the id. Pairs marked as reviewed can silence a conflict. Merging
 * folds one session into another and leaves an emptied source that points to it.
 */
#include "features/orders/domain/room_table_duplicates.h"

#include <gtest/gtest.h>

using namespace orders;

namespace {

const restaurant::RestaurantProfile kProfile = restaurant::RestaurantProfile::defaults();

QDateTime at(int hour, int minute = 0, int day = 7)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute));
}

RoomTableState session(const QString &id, qint64 number, std::optional<QDateTime> openedAt,
                       OrderSessionKind kind = OrderSessionKind::room)
{
    RoomTableState state;
    state.id = id;
    state.displayNumber = state.dailyNumber = number;
    state.sessionKind = kind;
    state.isOpen = true;
    state.openedAt = openedAt;
    return state;
}

} // namespace

TEST(DuplicateSuffix, BijectiveBase26)
{
    // There is no zero digit: one letter covers positions 0 to 25 and two letters cover the next
    // 26 * 26 = 676, up to 701, so 702 starts at "AAA". Position 27 is the second of the
    // two-letter suffixes, "AB".
    const std::pair<qint64, const char *> cases[] = {{0, "A"},   {25, "Z"},  {26, "AA"},  {27, "AB"},
                                                     {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"}};
    for (const auto &[position, suffix] : cases)
        EXPECT_EQ(duplicateSuffix(position), suffix) << position;
}

TEST(DuplicateSuffixes, GroupsByKindNumberAndService)
{
    // "a" and "b" share a group, and "a" comes first at 12:05. "dinner" falls in another service
    // and "takeaway" is of another kind, so each is alone and gets no letter. "merged" has to be
    // left out: opened at 12:01, it would otherwise take "A".
    const QList<RoomTableState> sessions{
        session("b", 4, at(12, 30)),
        session("a", 4, at(12, 5)),
        session("dinner", 4, at(20, 0)),
        session("takeaway", 4, at(12, 10), OrderSessionKind::takeaway),
        session("t2", 9, at(12, 0), OrderSessionKind::takeaway),
        session("t1", 9, at(12, 0), OrderSessionKind::takeaway),
        session("pending", 0, at(12, 0)),
        session("merged", 4, at(12, 1)).copyWith({.mergedIntoTableId = QString("a")}),
        session("cancelled", 4, std::nullopt).copyWith({.isOpen = false}),
    };
    const QHash<QString, QString> expected{{"a", "A"}, {"b", "B"}, {"t1", "A"}, {"t2", "B"}};
    EXPECT_EQ(roomTableDisplaySuffixes(sessions, kProfile), expected);
    // Only dine-in groups are conflicts; the day comes from the first session.
    const auto conflicts = roomTableDuplicateConflicts(sessions, kProfile);
    ASSERT_EQ(conflicts.size(), 1);
    EXPECT_EQ(conflicts[0].label(), "Table 4 du 07/03");
    EXPECT_EQ(conflicts[0].tables[0].id, "a");
    EXPECT_EQ(conflicts[0].pairKeys(), QStringList{"a::b"});
}

TEST(DuplicateSuffixes, ServiceKeyStoredOrDerived)
{
    RoomTableState stored = session("s", 5, std::nullopt).copyWith({.serviceKey = QString(" 2026-03-07-midi ")});
    // With no stored key and no opening time, the key comes from updatedAt: 12:40 on 7 March gives
    // "2026-03-07-midi", equal to the stored key once that is trimmed. The next session has no
    // time at all, so its key is empty and it gets no letter.
    RoomTableState derived = session("d", 5, std::nullopt).copyWith({.updatedAt = at(12, 40)});
    RoomTableState none = session("n", 5, std::nullopt);
    EXPECT_EQ(resolvedTableServiceKey(stored, kProfile), "2026-03-07-midi");
    EXPECT_EQ(resolvedTableServiceKey(derived, kProfile), "2026-03-07-midi");
    EXPECT_EQ(resolvedTableServiceKey(none, kProfile), "");
    const auto suffixes = roomTableDisplaySuffixes({stored, derived, none}, kProfile);
    EXPECT_EQ(suffixes.value("d"), "A");
    EXPECT_EQ(suffixes.value("s"), "B");
    EXPECT_FALSE(suffixes.contains("n"));
}

TEST(DuplicateSuffixes, EqualKeysFallBackToTheIdAndTheTwentySeventhGetsAA)
{
    QList<RoomTableState> sessions;
    // Ids run from id_26 down to id_00, the reverse of the expected order, and all else is equal,
    // so only the id can decide. Padding to two digits makes text order match number order.
    for (int i = 0; i < 27; ++i)
        sessions.append(session(QStringLiteral("id_%1").arg(26 - i, 2, 10, QLatin1Char('0')), 3, at(12, 0)));
    const auto suffixes = roomTableDisplaySuffixes(sessions, kProfile);
    EXPECT_EQ(suffixes.value("id_00"), "A");
    EXPECT_EQ(suffixes.value("id_25"), "Z");
    EXPECT_EQ(suffixes.value("id_26"), "AA");
    // The same letters whatever order the sessions arrive in.
    QList<RoomTableState> reversed(sessions.crbegin(), sessions.crend());
    EXPECT_EQ(roomTableDisplaySuffixes(reversed, kProfile), suffixes);
}

TEST(DuplicateConflicts, ReviewedPairsAreAUnionOverAllSessions)
{
    RoomTableState a = session("a", 4, at(12, 0));
    RoomTableState b = session("b", 4, at(12, 10));
    // The reviewed pair is noted on a session with another number, outside the group, and still
    // silences the conflict between "a" and "b".
    RoomTableState stranger = session("z", 8, at(12, 0)).copyWith({.reviewedDuplicatePairKeys = QStringList{"a::b"}});
    EXPECT_TRUE(roomTableDuplicateConflicts({a, b, stranger}, kProfile).isEmpty());
    // A third session makes new pairs: the whole group comes back.
    RoomTableState c = session("c", 4, at(12, 20));
    const auto conflicts = roomTableDuplicateConflicts({a, b, c, stranger}, kProfile);
    ASSERT_EQ(conflicts.size(), 1);
    EXPECT_EQ(conflicts[0].pairKeys(), (QStringList{"a::b", "a::c", "b::c"}));
    EXPECT_EQ(roomTableDisplaySuffixes({a, b, c}, kProfile).value("c"), "C");
}

TEST(MergeTableNotes, TrimmedJoinedWithoutARepeat)
{
    using N = std::optional<QString>;
    // Notes are compared whole, after trimming and with case: "VIP" and "vip" are both kept, and
    // "B" is added to "A | B" although it is already one of its parts.
    const struct { N a, b, merged; } cases[] = {
        {"Terrasse", " Terrasse ", "Terrasse"}, {"VIP", "vip", "VIP | vip"}, {" ", std::nullopt, std::nullopt},
        {std::nullopt, "B", "B"},              {"A | B", "B", "A | B | B"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mergeTableNotes(c.a, c.b), c.merged);
}

TEST(MergedTable, FoldsLinesCoversTimesAndStates)
{
    RoomOrderLine l1, l2;
    l1.id = "l1";
    l2.id = "l2";
    const QDateTime now = at(14);
    RoomTableState destination = session("d", 4, std::nullopt).copyWith({.covers = 2, .lines = QList{l1},
                                                                         .tableNote = QString("Terrasse")});
    RoomTableState source = session("s", 4, at(12)).copyWith({.covers = 5, .lines = QList{l2}, .isOpen = false,
                                                              .isClosed = true, .closedAt = at(13)});
    RoomTableState merged = mergedTable(destination, source, now);
    EXPECT_EQ(merged.lines, (QList{l1, l2}));
    // Covers are not summed: 2 and 5 give 5.
    EXPECT_EQ(merged.covers, 5);
    EXPECT_TRUE(merged.isOpen);
    EXPECT_FALSE(merged.isClosed);
    // The destination is still open, so the merged session is too, and the source's closing time
    // of 13:00 is dropped.
    EXPECT_EQ(merged.closedAt, std::nullopt);
    EXPECT_EQ(merged.openedAt, at(12));
    EXPECT_EQ(merged.tableNote, "Terrasse");
    EXPECT_EQ(merged.id, "d");

    RoomTableState closedA = destination.copyWith({.isOpen = false, .isClosed = true, .closedAt = at(15)});
    EXPECT_EQ(mergedTable(closedA, source, now).closedAt, at(15));
    // clearClosedAt empties the field, which merely leaving out closedAt would not do. With no
    // closing time of its own, the destination takes the source's 13:00.
    EXPECT_EQ(mergedTable(closedA.copyWith({.clearClosedAt = true}), source, now).closedAt, at(13));

    const RoomTableState emptied = emptiedMergeSource(source, "d", {"d::s", "a::b"}, now);
    EXPECT_TRUE(emptied.lines.isEmpty());
    EXPECT_FALSE(emptied.isOpen || emptied.isClosed);
    EXPECT_EQ(emptied.reviewedDuplicatePairKeys, (QStringList{"a::b", "d::s"}));
    EXPECT_EQ(emptied.mergedIntoTableId, "d");
    EXPECT_EQ(emptied.closedAt, at(13));
    // Within a key the smaller id comes first, so "d" and "b" give "b::d". The keys themselves
    // follow the order of the ids given and are not sorted.
    EXPECT_EQ(buildPairKeys("d", {"s", "b"}), (QStringList{"d::s", "b::d", "b::s"}));
}
