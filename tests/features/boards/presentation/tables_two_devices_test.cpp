/*
 * Checks that two table boards working on shared data end up showing the same thing when just one
 * of them acts. A test changes something through one model, or by seeding orders, then polls with
 * waitUntil until both boards have caught up, because changes reach the models asynchronously. The
 * checks after a wait rely on the state that wait has established, so a wait cannot be dropped or
 * moved below them.
 */
#include "boards_fixture.h"

#include "features/boards/presentation/tables_page_model.h"

#include <gtest/gtest.h>

using namespace boardstest;
using boards::TablesPageModel;

namespace {

// Two devices on one database file, each with its own store, providers and board.
class TablesTwoDevicesTest : public BoardsFixture {
protected:
    // The devices are declared before the boards, so the boards are destroyed first. Each model is
    // given a raw pointer to its device's scope, which therefore has to outlive it.
    BoardDevice m_a = makeBoardDevice(QStringLiteral("user-a"));
    BoardDevice m_b = makeBoardDevice(QStringLiteral("user-b"));
    std::unique_ptr<TablesPageModel> m_boardA = board(m_a);
    std::unique_ptr<TablesPageModel> m_boardB = board(m_b);

    static std::unique_ptr<TablesPageModel> board(BoardDevice &device)
    {
        auto model = std::make_unique<TablesPageModel>();
        model->setScope(device.scope.get());
        return model;
    }
    // Flattens each cell to "number|bottom", so comparing two lists checks both the contents and
    // the order of the tiles.
    static QStringList numbers(const TablesPageModel &model)
    {
        QStringList shown;
        for (const QVariantMap &cell : model.cells()->rows())
            shown.append(cell.value("number").toString() + "|" + cell.value("bottom").toString());
        return shown;
    }
};

} // namespace

TEST_F(TablesTwoDevicesTest, ATableOpenedOnOneDeviceShowsOnTheOther)
{
    ASSERT_TRUE(m_boardA->beginNewTable());
    m_boardA->openNewTable(3, QStringLiteral("Terrasse"));
    ASSERT_TRUE(waitUntil([&] { return !m_boardA->creating(); }));
    const QString id = m_boardA->selectedId();
    // The row count is tested first: the short circuit keeps first() from being called on an empty
    // list while the board is still catching up.
    const auto shownOnB = [&] {
        return m_boardB->cells()->rowCount() == 1 && m_boardB->cells()->rows().first().value("covers") == "3 cvt" &&
               m_boardB->cells()->rows().first().value("bottom") == "Terrasse";
    };
    ASSERT_TRUE(waitUntil(shownOnB)) << numbers(*m_boardB).join(',').toStdString();
    ASSERT_TRUE(waitUntil([&] { return numbers(*m_boardB) == numbers(*m_boardA); }));
    EXPECT_EQ(m_boardB->selectedId(), id);
}

TEST_F(TablesTwoDevicesTest, DuplicateNumbersShowAlikeAndKeepingThemSeparateClearsBothBanners)
{
    seed(openTable("table_x", 4));
    seed(openTable("table_y", 4));
    const auto bannerShown = [](const TablesPageModel &model) { return !model.conflict().isEmpty(); };
    ASSERT_TRUE(waitUntil([&] { return bannerShown(*m_boardA) && bannerShown(*m_boardB); }));
    EXPECT_EQ(m_boardA->conflict().value("text"), m_boardB->conflict().value("text"));
    EXPECT_EQ(m_boardA->conflict().value("text").toString(),
              "Table 4 du 14/03 a plusieurs sessions: Table 4A - 12:00 • Table 4B - 12:00");
    EXPECT_EQ(numbers(*m_boardA), numbers(*m_boardB));
    EXPECT_EQ(m_boardA->conflict().value("mergeLabel").toString(), "Fusionner dans Table 4A - 12:00");

    m_boardA->keepFirstConflictSeparate();
    ASSERT_TRUE(waitUntil([&] { return !bannerShown(*m_boardA) && !bannerShown(*m_boardB); }));
    ASSERT_TRUE(waitUntil([&] { return !m_a.shownMessages().isEmpty(); }));
    EXPECT_EQ(m_boardB->cells()->rowCount(), 2);
}

TEST_F(TablesTwoDevicesTest, AMergeOnOneDeviceLeavesOneCellOnBoth)
{
    seed(openTable("table_x", 4));
    seed(openTable("table_y", 4));
    // Both banners must be up before the merge. Otherwise the merge might find nothing to act on,
    // and the later check for an empty conflict on the other board would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return !m_boardB->conflict().isEmpty() && !m_boardA->conflict().isEmpty(); }));
    m_boardB->mergeFirstConflict();
    ASSERT_TRUE(waitUntil([&] { return m_boardA->cells()->rowCount() == 1 && m_boardB->cells()->rowCount() == 1; }));
    EXPECT_TRUE(m_boardA->conflict().isEmpty());
    EXPECT_EQ(m_boardA->selectedId(), m_boardB->selectedId());
    ASSERT_TRUE(waitUntil([&] { return !m_b.shownMessages().isEmpty(); }));
}
