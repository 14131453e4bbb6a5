#include "support/orders_fixture.h"

#include <gmock/gmock.h>

using namespace orderstest;
using orders::RoomTableState;

namespace {

// A closed session written as stored, with the moments of the case (hours before now).
struct Stored {
    QString id;
    double closedHoursAgo;
    double updatedHoursAgo;
};

struct HeadCase {
    const char *name;
    QList<Stored> sessions;
    // Ids of the first rows expected, in order.
    QStringList head;
};

class RecentlyClosedHeadTest : public OrdersFixture, public ::testing::WithParamInterface<HeadCase> {
protected:
    Device m_device = makeDevice();

    QStringList firstList(const state::Stream<QList<RoomTableState>> &stream)
    {
        std::optional<QStringList> ids;
        const auto registration = stream.listen([&ids](const QList<RoomTableState> &tables) {
            QStringList listed;
            for (const RoomTableState &table : tables)
                listed << table.id;
            ids = listed;
        });
        EXPECT_TRUE(waitUntil([&] { return ids.has_value(); }));
        return ids.value_or(QStringList());
    }
};

constexpr int kCount = 5;

TEST_P(RecentlyClosedHeadTest, HeadIsExactlyTheFirstRowsOfTheWholeList)
{
    const QDateTime now = m_clock->now();
    const auto hoursAgo = [&now](double hours) { return now.addMSecs(-qint64(hours * 3600 * 1000)); };
    for (const Stored &stored : GetParam().sessions) {
        RoomTableState state = openTable(stored.id);
        state.isOpen = false;
        state.isClosed = true;
        state.closedAt = hoursAgo(stored.closedHoursAgo);
        state.updatedAt = hoursAgo(stored.updatedHoursAgo);
        writeRaw(tablePath(stored.id), m_device.store->canonicalMap(state, QStringLiteral("close_table")));
    }

    const QStringList whole = firstList(m_device.store->watchRecentlyClosedTables());
    const QStringList head = firstList(m_device.store->watchRecentlyClosedHead(kCount));

    EXPECT_EQ(head, GetParam().head);
    EXPECT_EQ(head, whole.mid(0, head.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecentlyClosedHeadTest,
    ::testing::Values(
        HeadCase{"MoreThanAScreenCutToTheNewest",
                 {{"a", 9, 1}, {"b", 9, 2}, {"c", 9, 3}, {"d", 9, 4}, {"e", 9, 5}, {"f", 9, 6}, {"g", 9, 0.5}},
                 {"g", "a", "b", "c", "d"}},
        // Sessions changed at the same moment as the first one left out may sort either side of
        // it: none of them is shown before the whole list.
        HeadCase{"TiesAtTheCutAreLeftOut",
                 {{"a", 9, 1}, {"b", 9, 2}, {"c", 9, 3}, {"d", 9, 4}, {"e", 9, 4}, {"f", 9, 4}},
                 {"a", "b", "c"}},
        HeadCase{"OnlyTheLastDay",
                 {{"a", 40, 30}, {"b", 2, 2}, {"c", 50, 47}, {"d", 1, 1}},
                 {"d", "b"}},
        HeadCase{"NothingChangedInTheLastDay", {{"a", 40, 30}, {"b", 50, 47}}, {}},
        // Closed before the whole list's window: in neither list, whenever it last changed.
        HeadCase{"ClosedBeforeTheWindow", {{"old", 30 * 24 + 2, 0.1}, {"a", 3, 3}}, {"a"}}),
    [](const ::testing::TestParamInfo<HeadCase> &info) { return std::string(info.param.name); });

} // namespace
