/*
 * Exercises adding articles to an order: whole catalogue requests through addCatalogItems, a
 * single request through newLine, and a plus on an existing line through addQuantityToLine. Input
 * lines go in by value and a new list comes back, which the cases compare in the compact form
 * "id:quantity". The common rule is that quantity grows on a plain pending product line, while
 * lines already sent keep their quantity and the extra goes elsewhere.
 */
#include "features/orders/domain/room_order_line_additions.h"

#include "order_fixtures.h"
#include "order_lines.h"

#include <gtest/gtest.h>

using namespace orders;
using namespace orders::testing;
using Lines = QList<RoomOrderLine>;

namespace {

// Ids the cases assign by hand. The expected shapes write a line with a generated id as "new", so
// a case can state position and quantity without knowing that id.
const QStringList kIds{"s", "p", "c", "x"};

// The default price of 12.5 equals the unit price of the pizza() fixture, so a request built
// without a price can merge into such a line. The VAT rates and the constituent are set so that
// the copy made by newLine has something to carry over.
RoomCatalogItemAdditionRequest reine(qint64 quantity, double price = 12.5)
{
    RoomCatalogItemAdditionRequest request = reineRequest(quantity, price);
    request.item.vatOnSite = 10.0;
    request.item.vatTakeaway = 5.5;
    request.item.constituents = {{QStringLiteral("tomate"), QStringLiteral("base"), QStringLiteral("Tomate")}};
    return request;
}

} // namespace

// Two requests may also meet each other: 2 and 3 of the same article on an empty order give one
// new line of 5, so a line created for one request is open to the next one.
TEST(LineAdditions, RequestsMergeOnlyIntoPlainPendingLinesOfTheSameArticleAndPrice)
{
    const RoomSelectedSupplement cream = supplement("Creme", 0.0, true);
    RoomCatalogItemAdditionRequest withCream = reine(1);
    withCream.supplement = cream;
    RoomCatalogItemAdditionRequest piece = reine(1);
    piece.isPieceMode = true;
    RoomCatalogItemAdditionRequest takeaway = reine(1);
    takeaway.saleMode = RoomOrderSaleMode::takeaway;
    // This line carries the very supplement that the request asks for. The case therefore proves
    // that a supplement blocks merging even when both sides match, and that two such requests do
    // not merge with each other either.
    const RoomOrderLine creamLine = pizza("x", 1).copyWith({.selectedSupplements = QList{cream}});
    const struct {
        const char *name;
        Lines lines;
        QList<RoomCatalogItemAdditionRequest> requests;
        QStringList shape;
    } cases[] = {
        {"two plain requests end on one new line", {}, {reine(2), reine(3)}, {"new:5"}},
        {"into the pending line", {sentPizza("s", 1), pizza("p", 1)}, {reine(2)}, {"s:1", "p:3"}},
        {"quantity 0 skipped", {pizza("p", 1)}, {reine(0), reine(-1)}, {"p:1"}},
        {"a noted line is not grown", {pizza("p", 1).copyWith({.note = "Sans olive"})}, {reine(1)}, {"p:1", "new:1"}},
        {"nor one with an adjustment",
         {pizza("p", 1).copyWith({.ingredientAdjustments = QList{RoomIngredientAdjustment{supplement("Olive", 0)}}})},
         {reine(1)}, {"p:1", "new:1"}},
        {"nor one with a removed constituent",
         {pizza("p", 1).copyWith({.removedConstituents = QList{supplement("Olive", 0)}})}, {reine(1)}, {"p:1", "new:1"}},
        {"a supplement request never merges", {creamLine}, {withCream, withCream}, {"x:1", "new:1", "new:1"}},
        {"a cancellation is no product", {sentPizza("s", 2), cancellation("c", 1)}, {reine(1)},
         {"s:2", "c:1", "new:1"}},
        {"piece mode apart", {pizza("p", 1)}, {piece}, {"p:1", "new:1"}},
        {"sale mode apart", {pizza("p", 1)}, {takeaway}, {"p:1", "new:1"}},
        {"another typed price keeps its amount", {pizza("p", 1)}, {reine(1, 9.0)}, {"p:1", "new:1"}},
    };
    // The result order matters as well as the quantities: in these cases existing lines keep their
    // places and new ones come at the end.
    for (const auto &c : cases) {
        const Lines result = RoomOrderLineAdditions::addCatalogItems(c.lines, c.requests);
        EXPECT_EQ(shape(result, kIds), c.shape) << c.name;
    }
    // Same article at another price: the 12.5 line stays as it is and the 9.0 request gets its own
    // line, so the sum is 12.5 + 9.0 = 21.5. Merging them would lose one of the two amounts.
    const Lines priced = RoomOrderLineAdditions::addCatalogItems({pizza("p", 1)}, {reine(1, 9.0)});
    EXPECT_DOUBLE_EQ(priced.last().unitPrice, 9.0);
    EXPECT_DOUBLE_EQ(priced.first().total() + priced.last().total(), 21.5) << "both amounts are counted";
}

TEST(LineAdditions, NewLineCopiesTheArticleAndCategory)
{
    // Prefixes are trimmed, and a blank one becomes a present but empty text, which differs from
    // an absent one. The piece sale prefix is carried over in piece mode; in the last case,
    // outside piece mode, "Part" is dropped.
    const struct {
        const char *name;
        std::optional<QString> categoryPrefix;
        std::optional<QString> pieceSalePrefix;
        bool pieceMode;
        std::optional<QString> expectedCategoryPrefix;
        std::optional<QString> expectedPiecePrefix;
    } cases[] = {
        {"prefixes trimmed", QStringLiteral(" Pz "), QStringLiteral(" Part "), true, QStringLiteral("Pz"),
         QStringLiteral("Part")},
        {"blank prefix is empty", QStringLiteral("  "), std::nullopt, true, QString(), std::nullopt},
        {"absent stays absent", std::nullopt, QStringLiteral("Part"), false, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        RoomCatalogItemAdditionRequest request = reine(2, 8.0);
        request.category.categoryPrefix = c.categoryPrefix;
        request.category.pieceSalePrefix = c.pieceSalePrefix;
        request.isPieceMode = c.pieceMode;
        request.saleMode = RoomOrderSaleMode::takeaway;
        const RoomOrderLine line = RoomOrderLineAdditions::newLine(request);
        EXPECT_EQ(line.categoryPrefix, c.expectedCategoryPrefix) << c.name;
        EXPECT_EQ(line.pieceSalePrefix, c.expectedPiecePrefix) << c.name;

        // The id is generated, so it is taken from the result; the remaining fields are compared
        // as a whole line, which also catches a field changed by mistake.
        RoomOrderLine expected = pizza(line.id, 2);
        expected.unitPrice = 8.0;
        expected.vatTakeaway = 5.5;
        expected.constituents = request.item.constituents;
        expected.isPieceMode = c.pieceMode;
        expected.saleMode = RoomOrderSaleMode::takeaway;
        expected.categoryPrefix = c.expectedCategoryPrefix;
        expected.pieceSalePrefix = c.expectedPiecePrefix;
        EXPECT_EQ(line, expected) << c.name;
    }
    // Two calls with equal requests must give different ids, because later changes find their line
    // by id.
    EXPECT_NE(RoomOrderLineAdditions::newLine(reine(1)).id, RoomOrderLineAdditions::newLine(reine(1)).id);
}

TEST(LineAdditions, PlusNeverGrowsASentLine)
{
    // A plus on sent line s leaves s at 3 and puts the extra on a pending line, an existing twin
    // if there is one, otherwise a new line directly behind s. A pending cancellation may grow
    // from 1 to 2 while 3 are sent, but stays at 3 once all 3 are cancelled. A sent cancellation
    // and an unknown id change nothing.
    const struct {
        const char *name;
        Lines lines;
        QString target;
        QStringList shape;
    } cases[] = {
        {"pending grows", {pizza("p", 2)}, "p", {"p:3"}},
        {"sent: a pending line right after", {sentPizza("s", 3), cancellation("c", 1)}, "s", {"s:3", "new:1", "c:1"}},
        {"sent: an earlier pending twin grows", {pizza("p", 1), sentPizza("s", 3)}, "s", {"p:2", "s:3"}},
        {"cancellation within the sent quantity", {sentPizza("s", 3), cancellation("c", 1)}, "c", {"s:3", "c:2"}},
        {"cancellation at its cap", {sentPizza("s", 3), cancellation("c", 3)}, "c", {"s:3", "c:3"}},
        {"sent cancellation kept", {sentPizza("s", 3), cancellation("c", 1, RoomLineSendStatus::sentAll)}, "c",
         {"s:3", "c:1"}},
        {"unknown id", {pizza("p", 2)}, "missing", {"p:2"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shape(RoomOrderLineAdditions::addQuantityToLine(c.lines, c.target, 1), kIds), c.shape) << c.name;
    // The statuses are checked separately because the shape shows ids and quantities alone: the
    // sent line must stay sent, and the added one must be pending.
    const Lines added = RoomOrderLineAdditions::addQuantityToLine({sentPizza("s", 3)}, "s", 1);
    EXPECT_EQ(added.at(0).sendStatus, RoomLineSendStatus::sentAll);
    EXPECT_EQ(added.at(1).sendStatus, RoomLineSendStatus::pending);
}
