/*
 * Hands each list model a first full list, then a second one, and checks that the difference comes
 * out as signals for single rows. The spies are created between the two calls, so the signals of
 * the first fill are not counted. Results are read back through the model's roles, as a view would
 * read them, and a model tester watches the consistency of the signals meanwhile. The last test
 * goes one level up, to a model of sections in which each section has a lines model of its own.
 */
#include "features/ordering/presentation/order_lines_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace orders;
using namespace ordering;

namespace {

// Without a title the id is used, so two rows built from the same id hold the same content. Tests
// that expect no dataChanged for kept rows rely on this.
OrderLineRow row(const QString &id, const QString &title = {})
{
    OrderLineRow made{id, id, 1, {}};
    made.card.title = title.isEmpty() ? id : title;
    return made;
}

QList<OrderLineRow> rows(const QStringList &ids)
{
    QList<OrderLineRow> made;
    for (const auto &id : ids)
        made.append(row(id));
    return made;
}

QStringList shownIds(const QAbstractItemModel &model)
{
    QStringList ids;
    for (int i = 0; i < model.rowCount(); ++i)
        ids << model.index(i, 0).data(OrderLinesModel::LineIdRole).toString();
    return ids;
}

} // namespace

// Each change reaches the rows it touches, never as a reset; the tester checks every signal.
TEST(OrderLinesModel, FollowsItsLinesRowByRow)
{
    struct Case {
        QStringList before;
        QStringList after;
        int inserted;
        int removed;
        int moved;
    };
    // Counts are signals, one per row: emptying a, b gives two removals, not one that spans both
    // rows. From a, b to b, x only a leaves and x comes in, so b raises nothing. From a, b, c to
    // c, a, b it is c alone that moves.
    const std::vector<Case> cases{
        {{}, {"a", "b"}, 2, 0, 0},
        {{"a", "c"}, {"a", "b", "c"}, 1, 0, 0},
        {{"a", "b", "c"}, {"a", "c"}, 0, 1, 0},
        {{"a", "b", "c"}, {"c", "a", "b"}, 0, 0, 1},
        {{"a", "b"}, {"b", "x"}, 1, 1, 0},
        {{"a", "b"}, {}, 0, 2, 0},
    };
    for (const auto &c : cases) {
        OrderLinesModel model;
        // In Fatal mode an inconsistent signal aborts the run at once. The tester is declared
        // after the model so that it is destroyed first.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setRows(rows(c.before));
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setRows(rows(c.after));
        const auto label = (c.before.join(',') + " -> " + c.after.join(',')).toStdString();
        EXPECT_EQ(shownIds(model), c.after) << label;
        EXPECT_EQ(inserted.size(), c.inserted) << label;
        EXPECT_EQ(removed.size(), c.removed) << label;
        EXPECT_EQ(moved.size(), c.moved) << label;
        EXPECT_EQ(reset.size(), 0) << label;
        EXPECT_EQ(changed.size(), 0) << label;
    }
}

// A line whose card changes reports that row and the roles that changed, nothing else.
TEST(OrderLinesModel, AChangedLineReportsItsRowOnly)
{
    OrderLinesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows(rows({"a", "b", "c"}));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    auto next = rows({"a", "b", "c"});
    next[1].quantity = 2;
    next[1].card.title = "2 - b";
    model.setRows(next);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 1);
    // The lists are compared in order, so the quantity role has to come before the title role.
    EXPECT_EQ(changed[0][2].value<QList<int>>(), QList<int>({OrderLinesModel::QuantityRole, OrderLinesModel::TitleRole}));
    EXPECT_EQ(model.index(1, 0).data(OrderLinesModel::TitleRole), "2 - b");
}

// A kept section keeps its lines model; a section gone takes its lines with it.
TEST(OrderSectionsModel, KeepsTheLinesModelOfAKeptSection)
{
    OrderSectionsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setSections({{{"A envoyer", "", true, false, 2}, rows({"a", "b"})}});
    // Taken before the second setSections, so that the comparison below shows the very same object
    // is still in use.
    OrderLinesModel *pending = model.linesOf(0);
    QSignalSpy headingChanged(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy linesRemoved(pending, &QAbstractItemModel::rowsRemoved);
    // Line b goes from the first section to the second. The kept lines model sees that as one
    // removal, and the heading changes only in its count, from 2 to 1.
    model.setSections({{{"A envoyer", "", true, false, 1}, rows({"a"})}, {{"Envoyees", "", false, false, 1}, rows({"b"})}});
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.linesOf(0), pending);
    EXPECT_EQ(linesRemoved.size(), 1);
    ASSERT_EQ(headingChanged.size(), 1);
    EXPECT_EQ(headingChanged[0][2].value<QList<int>>(), QList<int>({OrderSectionsModel::CountRole}));
    EXPECT_EQ(shownIds(*model.linesOf(1)), QStringList({"b"}));
    EXPECT_EQ(model.index(1, 0).data(OrderSectionsModel::LinesRole).value<QObject *>(), model.linesOf(1));
}
