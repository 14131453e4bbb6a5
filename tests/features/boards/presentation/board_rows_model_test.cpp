/*
 * Pins down when the rows model reports a changed row and when it resets: the same ids in the same
 * order keep their rows, while a reordered or emptied list is a reset.
 */
#include "features/boards/presentation/board_rows_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using boards::BoardRowsModel;

namespace {

QVariantList rows(std::initializer_list<std::pair<const char *, const char *>> entries)
{
    QVariantList out;
    for (const auto &[id, text] : entries)
        out.append(QVariantMap{{"id", QString::fromLatin1(id)}, {"text", QString::fromLatin1(text)}});
    return out;
}

} // namespace

TEST(BoardRowsModel, SameIdsChangeRowsInPlaceOtherListsReset)
{
    BoardRowsModel model;
    QSignalSpy resets(&model, &BoardRowsModel::modelReset);
    QSignalSpy changes(&model, &BoardRowsModel::dataChanged);
    model.setRows(rows({{"a", "1"}, {"b", "2"}}));
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(model.rowCount(), 2);

    model.setRows(rows({{"a", "1"}, {"b", "changed"}}));
    EXPECT_EQ(resets.size(), 1) << "the view keeps its delegates and position";
    // Row 0 holds the same values as before, so the one signal expected names row 1.
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.first().at(0).toModelIndex().row(), 1);
    EXPECT_EQ(model.data(model.index(1), model.roleNames().key("row")).toMap().value("text"), "changed");

    // The ids are the same set but swapped, and that counts as another list.
    model.setRows(rows({{"b", "changed"}, {"a", "1"}}));
    EXPECT_EQ(resets.size(), 2);
    model.setRows({});
    EXPECT_EQ(resets.size(), 3);
    EXPECT_EQ(model.rowCount(), 0);
}
