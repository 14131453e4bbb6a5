/*
 * Checks how order lines are turned into what staff read: article names with prefixes, names of
 * correction lines, counted supplement groups, merged lines and the sent products still visible
 * after cancellations. Naming and supplement grouping work on one line, while the last two
 * functions take a list and return a shorter or reduced one. Groups keep the order of first
 * appearance, and the expected lists depend on that order.
 */
#include "features/orders/domain/room_order_line_display.h"

#include "order_fixtures.h"

#include <gtest/gtest.h>

using namespace orders;
using orders::testing::supplement;

namespace {

// Local builder in which the send status has to be given explicitly, since status decides the
// outcome of the list cases. Article and price are fixed, so lines differ just in what a case
// varies.
RoomOrderLine pizza(const QString &id, qint64 quantity, RoomLineSendStatus status,
                    RoomOrderLineType type = RoomOrderLineType::product)
{
    RoomOrderLine line;
    line.id = id;
    line.itemId = "reine";
    line.name = "Reine";
    line.unitPrice = 12.0;
    line.quantity = quantity;
    line.sendStatus = status;
    line.lineType = type;
    return line;
}

// Reduces a line to the two values the list cases compare. The defaulted equality lets vectors of
// it be compared directly.
struct Shown {
    QString id;
    qint64 quantity;
    friend bool operator==(const Shown &, const Shown &) = default;
};

std::vector<Shown> shown(const QList<RoomOrderLine> &lines)
{
    std::vector<Shown> result;
    for (const auto &l : lines)
        result.push_back({l.id, l.quantity});
    return result;
}

} // namespace

// The piece sale prefix wins only in piece mode and when it is not blank: with "  " the name falls
// back to "Pizza Reine". Prefixes are trimmed, and without any prefix the bare name is left with
// no leading space.
TEST(ArticleName, PieceSalePrefixReplacesCategoryPrefix)
{
    struct Case { std::optional<QString> category; bool piece; std::optional<QString> pieceSale; const char *expected; };
    const Case cases[] = {
        {"Pizza", true, "Part", "Part Reine"},
        {"Pizza", false, "Part", "Pizza Reine"},
        {"Pizza", true, "  ", "Pizza Reine"},
        {std::nullopt, true, std::nullopt, "Reine"},
        {" Pizza ", false, std::nullopt, "Pizza Reine"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(buildOrderItemDisplayName(
                      {.categoryPrefix = c.category, .isPieceMode = c.piece, .name = "Reine", .pieceSalePrefix = c.pieceSale}),
                  c.expected);
    }
}

TEST(LineNames, MandatoryChoicesFollowTheProductName)
{
    RoomOrderLine line = pizza("l1", 1, RoomLineSendStatus::pending);
    line.name = "Entrecote";
    // Three kinds in one list: an included choice whose own prefix is cut, so "Cuisson Saignant"
    // adds "Saignant"; a blank one that must leave no stray separator; and a paid extra that is
    // not part of the product name.
    line.selectedSupplements = {supplement("Cuisson Saignant", 0.0, true, "Cuisson"), supplement("  ", 0.0, true),
                                supplement("Bacon", 1.5)};
    EXPECT_EQ(line.productDisplayName(), "Entrecote Saignant");
    // A second included choice is joined with " / ", after the first one.
    line.selectedSupplements.append(supplement("Frites", 0.0, true));
    EXPECT_EQ(line.productDisplayName(), "Entrecote Saignant / Frites");
    // A cancellation puts its label in front of the full product name, so the choices remain
    // readable on it.
    EXPECT_EQ(line.copyWith({.lineType = RoomOrderLineType::productCancellation}).mergedDisplayName(),
              "Annulation article - Entrecote Saignant / Frites");
    line.selectedSupplements = {};
    EXPECT_EQ(line.productDisplayName(), "Entrecote");
}

TEST(LineNames, CorrectionLinesNameTheirCountedSupplements)
{
    RoomOrderLine addition = pizza("l1", 1, RoomLineSendStatus::pending, RoomOrderLineType::supplementAddition);
    // The two equal supplements are not adjacent, which shows that counting does not depend on
    // neighbours. They become "2 x Bacon" with a total of 2 * 1.5 = 3.0, and a single one is
    // written without a count.
    addition.selectedSupplements = {supplement("Bacon", 1.5), supplement("Oeuf", 2.0), supplement("Bacon", 1.5)};
    EXPECT_EQ(addition.mergedDisplayName(), "Ajout supplement - 2 x Bacon - Oeuf");
    const auto groups = addition.groupedOptionalSupplements();
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0], (RoomGroupedSupplementDisplay{"Bacon", 2, 3.0}));

    // Without supplements the label stands alone, with no trailing dash.
    const auto removal = pizza("l2", 1, RoomLineSendStatus::pending, RoomOrderLineType::supplementRemoval);
    EXPECT_EQ(removal.mergedDisplayName(), "Annulation supplement");
    EXPECT_EQ(addition.copyWith({.selectedSupplements = QList<RoomSelectedSupplement>{}}).mergedDisplayName(),
              "Ajout supplement");
}

// A category name that is absent or blank gives the id, so a category still has a text to show; a
// usable name is trimmed.
TEST(LineNames, CategoryNameFallsBackToId)
{
    RoomOrderLine line;
    line.categoryId = "cat-7";
    EXPECT_EQ(line.resolvedCategoryName(), "cat-7");
    line.categoryName = "  ";
    EXPECT_EQ(line.resolvedCategoryName(), "cat-7");
    line.categoryName = " Pizzas ";
    EXPECT_EQ(line.resolvedCategoryName(), "Pizzas");
}

TEST(SupplementGroups, PricesCompareToTwoDecimals)
{
    RoomOrderLine line;
    // 0.50 and 0.504 both round to 0.50 and form one group of 2 with a total of 1.0. 0.51 differs
    // in the second decimal and stays a group of its own, although the name is the same.
    line.removedConstituents = {supplement("Oignon", 0.50), supplement("Oignon", 0.504), supplement("Oignon", 0.51)};
    const auto groups = line.groupedRemovedConstituents();
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0], (RoomGroupedSupplementDisplay{"Oignon", 2, 1.0}));
    EXPECT_EQ(groups[1], (RoomGroupedSupplementDisplay{"Oignon", 1, 0.51}));
}

TEST(SupplementGroups, AdjustmentsGroupByRemovedAndReplacement)
{
    RoomOrderLine line;
    // The same removed ingredient with and without a replacement means two different things on the
    // line, so the replacement is part of the grouping: the plain removal counts 2, the swap 1.
    line.ingredientAdjustments = {{supplement("Oignon", 0.0), std::nullopt},
                                  {supplement("Oignon", 0.0), supplement("Poivron", 0.0)},
                                  {supplement("Oignon", 0.0), std::nullopt}};
    const auto groups = line.groupedIngredientAdjustments();
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0], (RoomGroupedIngredientAdjustmentDisplay{"Oignon", std::nullopt, 2}));
    EXPECT_EQ(groups[1], (RoomGroupedIngredientAdjustmentDisplay{"Oignon", QString("Poivron"), 1}));
}

// Send status does not separate lines here: a, b and c merge to 1 + 2 + 1 = 4 on a, which keeps
// its id and its pending status even though b was sent. A note or another line type keeps a line
// apart.
TEST(DisplayLines, EqualLinesMergeOntoTheFirst)
{
    RoomOrderLine noted = pizza("d", 1, RoomLineSendStatus::pending);
    noted.note = "sans olives";
    const QList<RoomOrderLine> lines{
        pizza("a", 1, RoomLineSendStatus::pending),
        pizza("b", 2, RoomLineSendStatus::sentAll),
        noted,
        pizza("c", 1, RoomLineSendStatus::pending),
        pizza("e", 1, RoomLineSendStatus::pending, RoomOrderLineType::productCancellation),
    };
    const auto grouped = groupRoomOrderLinesForDisplay(lines);
    EXPECT_EQ(shown(grouped), (std::vector<Shown>{{"a", 4}, {"d", 1}, {"e", 1}}));
    EXPECT_EQ(grouped[0].sendStatus, RoomLineSendStatus::pending);
}

TEST(VisibleSentProducts, CancellationsTakeTheEarliestLinesFirst)
{
    using S = RoomLineSendStatus;
    const auto cancel = RoomOrderLineType::productCancellation;
    // Cancellations count whether pending or sent, and are used up from the first eligible line
    // on. With 1 + 2 = 3 cancelled, p1 of 2 disappears and p2 goes from 3 to 2. If p1 is pending
    // and pending lines are left out, p2 absorbs all 3 and nothing remains. With pending lines
    // included, p1 is reduced first, from 2 to 1. Lines at zero are dropped from the result.
    struct Case {
        const char *name;
        QList<RoomOrderLine> lines;
        bool includePending;
        std::vector<Shown> expected;
    };
    const Case cases[] = {
        {"first line used up, second reduced",
         {pizza("p1", 2, S::sentAll), pizza("p2", 3, S::sentAll), pizza("c1", 1, S::pending, cancel),
          pizza("c2", 2, S::sentAll, cancel)},
         false,
         {{"p2", 2}}},
        {"pending line skipped, sent line absorbs all",
         {pizza("p1", 2, S::pending), pizza("p2", 3, S::sentAll), pizza("c1", 1, S::pending, cancel),
          pizza("c2", 2, S::sentAll, cancel)},
         false,
         {}},
        {"pending included",
         {pizza("p1", 2, S::pending), pizza("p2", 3, S::sentBar), pizza("c1", 1, S::pending, cancel)},
         true,
         {{"p1", 1}, {"p2", 3}}},
        {"corrections of supplements never shown",
         {pizza("p1", 1, S::sentAll), pizza("a1", 1, S::sentAll, RoomOrderLineType::supplementAddition),
          pizza("r1", 1, S::sentAll, RoomOrderLineType::supplementRemoval)},
         false,
         {{"p1", 1}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shown(buildVisibleSentProductLines(c.lines, c.includePending)), c.expected) << c.name;
}
