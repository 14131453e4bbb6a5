/*
 * Exercises kit::MapRowsModel, which shows a list of maps as rows with one role per field, through
 * its role names, its data and the signals it sends. QAbstractItemModelTester watches each model
 * in fatal mode, so a breach of Qt's model rules stops the run at once. Rows are changed through
 * setRows alone, and the second test counts the signals of a second call to see how precisely the
 * difference was reported.
 */
#include "core/widgets/kit/map_rows_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using kit::MapRowsModel;

// selected is always present, false unless asked for, so two entries can differ in that field
// alone and not in which fields they have.
QVariantMap entry(const QString &id, const QString &title, bool selected = false)
{
    return {{"id", id}, {"title", title}, {"selected", selected}};
}

// Searches the role table backwards, from name to number. A name without a role gives -1, so a
// missing field shows up as a failed comparison.
int roleOf(const MapRowsModel &model, const QByteArray &name)
{
    return model.roleNames().key(name, -1);
}

// Every field is a role of its name, "id" included; what a row lacks reads as nothing and
// what the model was not built with is not shown.
TEST(MapRowsModel, ShowsEachFieldAsARole)
{
    MapRowsModel model({"title", "selected", "badge"});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QVariantMap first = entry("a", "Table 1", true);
    first.insert("hidden", "x");
    model.setRows(QVariantList{first, entry("b", "Table 2")});

    // Three given fields plus id, which the model adds by itself, make 4.
    EXPECT_EQ(model.roleNames().size(), 4);
    ASSERT_EQ(model.rowCount(), 2);
    const QModelIndex row = model.index(0);
    EXPECT_EQ(row.data(roleOf(model, "id")), "a");
    EXPECT_EQ(row.data(roleOf(model, "title")), "Table 1");
    EXPECT_EQ(row.data(roleOf(model, "selected")), true);
    EXPECT_FALSE(row.data(roleOf(model, "badge")).isValid());
    EXPECT_EQ(roleOf(model, "hidden"), -1);
}

// A new list reaches only the rows and fields that differ, never as a reset.
TEST(MapRowsModel, ReportsTheChangedRowsAndFieldsOnly)
{
    struct Case {
        const char *what;
        QVariantList after;
        // Rows expected in dataChanged signals, one signal for each and in this order.
        QList<int> changedRows;
        QList<QByteArray> changedFields;
        int inserted;
        int removed;
    };
    const QVariantList before{entry("a", "Table 1", true), entry("b", "Table 2"), entry("c", "Table 3")};
    // Moving the selection from a to b alters two rows, hence {0, 1}. Taking out b or putting d in
    // front shifts the rows behind it, but must count as one removal or one insertion with no
    // changed rows, which a comparison place by place would not give.
    const std::vector<Case> cases{
        {"nothing", before, {}, {}, 0, 0},
        {"one title", {entry("a", "Table 1", true), entry("b", "Terrasse"), entry("c", "Table 3")}, {1}, {"title"}, 0, 0},
        {"the selection",
         {entry("a", "Table 1"), entry("b", "Table 2", true), entry("c", "Table 3")},
         {0, 1},
         {"selected"},
         0,
         0},
        {"one row gone", {entry("a", "Table 1", true), entry("c", "Table 3")}, {}, {}, 0, 1},
        {"one row new",
         {entry("d", "Table 4"), entry("a", "Table 1", true), entry("b", "Table 2"), entry("c", "Table 3")},
         {},
         {},
         1,
         0},
    };
    for (const Case &c : cases) {
        MapRowsModel model({"title", "selected"});
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        // The first rows go in before the spies are attached, so just the second call is counted.
        model.setRows(before);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.setRows(c.after);

        QList<int> changedRows;
        for (const auto &signal : changed) {
            const int row = signal.at(0).toModelIndex().row();
            // First and last index name the same row, so neighbouring changes are not merged into
            // one signal.
            EXPECT_EQ(signal.at(1).toModelIndex().row(), row) << c.what;
            changedRows.append(row);
            QList<int> roles;
            for (const QByteArray &field : c.changedFields)
                roles.append(roleOf(model, field));
            // The list must match exactly. An empty list, which in Qt means that all roles may
            // have changed, fails here too.
            EXPECT_EQ(signal.at(2).value<QList<int>>(), roles) << c.what;
        }
        EXPECT_EQ(changedRows, c.changedRows) << c.what;
        // Counts signals, not rows; as no case adds or removes more than one row, the two agree.
        EXPECT_EQ(inserted.size(), c.inserted) << c.what;
        EXPECT_EQ(removed.size(), c.removed) << c.what;
        EXPECT_EQ(reset.size(), 0) << c.what;
        EXPECT_EQ(model.rows().size(), c.after.size()) << c.what;
    }
}

} // namespace
