/*
 * Checks that board cells are cached by session and redrawn when their inputs differ from the last
 * call. The drawing callback notes the id of each cell it draws, so m_drawn shows which cells were
 * not taken from the cache.
 */
#include "features/boards/presentation/session_board_cells.h"

#include <gtest/gtest.h>

using boards::BoardCellInputs;
using boards::SessionBoardCells;

namespace {

BoardCellInputs inputsOf(const QString &id, int covers, bool selected = false)
{
    BoardCellInputs inputs;
    inputs.session.id = id;
    inputs.session.covers = covers;
    inputs.selected = selected;
    return inputs;
}

class SessionBoardCellsTest : public testing::Test {
protected:
    QStringList m_drawn;
    SessionBoardCells m_cells;

    QVariantList cellsFor(const QList<BoardCellInputs> &inputs)
    {
        return m_cells.cellsFor(inputs, [this](const BoardCellInputs &input) {
            m_drawn.append(input.session.id);
            return QVariantMap{{"id", input.session.id},
                               {"covers", input.session.covers},
                               {"selected", input.selected},
                               {"badge", input.status.failedCount},
                               {"suffix", input.suffix.value_or(QString())}};
        });
    }
};

TEST_F(SessionBoardCellsTest, RedrawsOnlyCellsWhoseInputsChangedAndForgetsUnlistedSessions)
{
    const QVariantList first = cellsFor({inputsOf("a", 1), inputsOf("b", 2), inputsOf("c", 3)});
    ASSERT_EQ(first.size(), 3);
    m_drawn.clear();

    BoardCellInputs failed = inputsOf("c", 3);
    failed.status.failedCount = 1;
    BoardCellInputs suffixed = inputsOf("d", 4);
    suffixed.suffix = QStringLiteral("B");
    // b is now selected, c has a failed print and d is new, so three are drawn. a has moved from
    // place 0 to 1 with the same inputs and is reused: position is not part of the comparison.
    const QVariantList second = cellsFor({inputsOf("b", 2, true), inputsOf("a", 1), failed, suffixed});
    EXPECT_EQ(m_drawn, (QStringList{"b", "c", "d"}));
    EXPECT_EQ(second.at(1), first.at(0));
    EXPECT_EQ(second.at(0).toMap().value("selected"), true);
    EXPECT_EQ(second.at(2).toMap().value("badge"), 1);
    EXPECT_EQ(second.at(3).toMap().value("suffix"), QStringLiteral("B"));

    m_drawn.clear();
    // a changes from 1 to 5 covers and is drawn again; b, c and d are missing from this list, so
    // their cells go and one remains.
    cellsFor({inputsOf("a", 5)});
    EXPECT_EQ(m_drawn, (QStringList{"a"}));
    EXPECT_EQ(m_cells.size(), 1);
    m_drawn.clear();
    cellsFor({inputsOf("a", 5), inputsOf("b", 2, true)});
    EXPECT_EQ(m_drawn, (QStringList{"b"})); // dropped before, so drawn again
}

} // namespace
