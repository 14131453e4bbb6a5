/*
 * Checks the order line itself: its signed total, its stored form, the names of its supplements,
 * the text keys that decide which lines belong together, its print routing and its copy with
 * changes. Most cases start from one burger line and vary a single aspect. Reading is lenient for
 * texts and flags but strict for numbers and lists, and the keys are built from sorted, rounded
 * values so that equal content gives equal text.
 */
#include "features/orders/domain/room_order_line.h"
#include "features/orders/domain/room_order_line_keys.h"
#include "features/orders/domain/stored_type_error.h"

#include "order_fixtures.h"

#include <gtest/gtest.h>

using namespace orders;
using orders::testing::supplement;

namespace {

// Has one paid supplement and one included in the base price that still carries a price of 3.0. A
// calculation that wrongly counts the included one shows up at once in the totals.
RoomOrderLine burger()
{
    RoomOrderLine line;
    line.id = "l1";
    line.itemId = "burger";
    line.categoryId = "plats";
    line.name = "Burger";
    line.quantity = 2;
    line.unitPrice = 10.0;
    line.printerRoles = {"cuisine", "caisse"};
    line.selectedSupplements = {supplement("Bacon", 1.5), supplement("Cuisson", 3.0, true)};
    return line;
}

} // namespace

// A product costs 2 * (10.0 + 1.5) = 23.0, and a supplement line counts just the extras, 2 * 1.5 =
// 3.0. Cancellation and removal have the same amounts with a minus sign. The supplements total
// stays 1.5 for all types, being per article and without sign.
TEST(OrderLineTotal, SignedByLineType)
{
    struct Case { RoomOrderLineType type; double total; };
    const Case cases[] = {
        {RoomOrderLineType::product, 23.0},
        {RoomOrderLineType::productCancellation, -23.0},
        {RoomOrderLineType::supplementAddition, 3.0},
        {RoomOrderLineType::supplementRemoval, -3.0},
    };
    for (const auto &c : cases) {
        const auto line = burger().copyWith({.lineType = c.type});
        EXPECT_DOUBLE_EQ(line.total(), c.total) << storageValue(c.type).toStdString();
        EXPECT_DOUBLE_EQ(line.supplementsTotal(), 1.5);
    }
}

TEST(OrderLineStoredForm, RoundTripKeepsEveryField)
{
    // Sets all the stored fields, mostly to values other than their defaults, because a field lost
    // in writing or reading would otherwise come back as its default and go unnoticed.
    RoomOrderLine line = burger();
    line.sendStatus = RoomLineSendStatus::sentBar;
    line.vatOnSite = 5.5;
    line.vatTakeaway = 20.0;
    line.constituents = {{"frites", "accomp", "Frites"}};
    line.removedConstituents = {supplement("Oignon", 0.0, false, "Sans")};
    line.ingredientAdjustments = {{supplement("Oignon", 0.0), supplement("Poivron", 0.5)}};
    line.isPieceMode = true;
    line.categoryName = "Plats";
    line.categoryPrefix = "Plat";
    line.pieceSalePrefix = "Part";
    line.saleMode = RoomOrderSaleMode::takeaway;
    line.course = RoomLineCourse::entree;
    line.lineType = RoomOrderLineType::supplementAddition;
    line.note = " bien cuit ";

    const auto map = line.toMap();
    // One key for each of the 22 fields filled above. A new stored field needs a value here and a
    // higher count.
    EXPECT_EQ(map.size(), 22);
    EXPECT_EQ(map.value("sendStatus"), docdb::Value("sentBar"));
    EXPECT_EQ(map.value("saleMode"), docdb::Value("takeaway"));
    EXPECT_EQ(RoomOrderLine::fromMap(map), line);
}

TEST(OrderLineStoredForm, OddValuesFallBackToDefaults)
{
    // Unknown or differently cased texts give the default of their type, and the text "true" is
    // not taken as a flag. Numbers become text for the id and the printer roles. A list entry that
    // is not a map is skipped, which leaves one of the two constituents.
    const auto line = RoomOrderLine::fromMap({
        {"id", 42},
        {"sendStatus", "SENTALL"},
        {"saleMode", "on site"},
        {"course", "Entree"},
        {"lineType", "cancellation"},
        {"isPieceMode", "true"},
        {"printerRoles", docdb::Array{"bar", 3}},
        {"constituents", docdb::Array{"x", docdb::Map{{"itemId", "a"}}}},
        {"note", nullptr},
    });
    EXPECT_EQ(line.id, "42");
    // Defaults for keys that are absent altogether: a quantity of 1, a price of 0 and both VAT
    // rates at 10.
    EXPECT_EQ(line.quantity, 1);
    EXPECT_EQ(line.unitPrice, 0.0);
    EXPECT_EQ(line.vatOnSite, 10.0);
    EXPECT_EQ(line.vatTakeaway, 10.0);
    EXPECT_EQ(line.sendStatus, RoomLineSendStatus::pending);
    EXPECT_EQ(line.saleMode, RoomOrderSaleMode::onSite);
    EXPECT_EQ(line.course, RoomLineCourse::suite);
    EXPECT_EQ(line.lineType, RoomOrderLineType::product);
    EXPECT_FALSE(line.isPieceMode);
    EXPECT_EQ(line.printerRoles, QStringList({"bar", "3"}));
    ASSERT_EQ(line.constituents.size(), 1);
    EXPECT_EQ(line.constituents[0].itemId, "a");
    EXPECT_FALSE(line.note.has_value());

    // A fractional quantity is cut, not rounded, so 2.9 gives 2; a whole number is accepted as a
    // price.
    EXPECT_EQ(RoomOrderLine::fromMap({{"quantity", 2.9}}).quantity, 2);
    EXPECT_EQ(RoomOrderLine::fromMap({{"unitPrice", 4}}).unitPrice, 4.0);
}

TEST(OrderLineStoredForm, WrongKindInNumberOrListKeyFailsTheReading)
{
    // A wrong kind in these keys stops the reading, since a default quantity or price would
    // silently change an amount. That includes a number too large for the quantity, such as 1e300,
    // and a bad price nested inside a supplement or an adjustment.
    const docdb::Map bad[] = {
        {{"quantity", "2"}},
        {{"quantity", 1e300}},
        {{"unitPrice", true}},
        {{"vatOnSite", "10"}},
        {{"printerRoles", "bar"}},
        {{"selectedSupplements", docdb::Map{}}},
        {{"selectedSupplements", docdb::Array{docdb::Map{{"unitPrice", "1.5"}}}}},
        {{"ingredientAdjustments", docdb::Array{docdb::Map{{"removed", docdb::Map{{"unitPrice", "x"}}}}}}},
    };
    for (const auto &map : bad)
        EXPECT_THROW(RoomOrderLine::fromMap(map), StoredTypeError) << docdb::Value(map).toText().toStdString();
}

TEST(OrderLineStoredForm, RemovedConstituentsStandInForMissingAdjustments)
{
    const docdb::Map oignon = supplement("Oignon", 0.0).toMap();
    const docdb::Map tomate = supplement("Tomate", 0.0).toMap();

    // Without an adjustments key, each removed constituent is also read as an adjustment with no
    // replacement, and the removed list itself is kept.
    const auto legacy = RoomOrderLine::fromMap({{"removedConstituents", docdb::Array{oignon}}});
    ASSERT_EQ(legacy.ingredientAdjustments.size(), 1);
    EXPECT_EQ(legacy.ingredientAdjustments[0].removed.name, "Oignon");
    EXPECT_FALSE(legacy.ingredientAdjustments[0].replacement.has_value());
    EXPECT_EQ(legacy.removedConstituents.size(), 1);

    // Once the adjustments key is present it is used alone: the result holds Tomate, and Oignon is
    // not added from the removed list.
    const docdb::Map adjustment{{"removed", tomate}, {"replacement", nullptr}};
    const auto current = RoomOrderLine::fromMap(
        {{"removedConstituents", docdb::Array{oignon}}, {"ingredientAdjustments", docdb::Array{adjustment}}});
    ASSERT_EQ(current.ingredientAdjustments.size(), 1);
    EXPECT_EQ(current.ingredientAdjustments[0].removed.name, "Tomate");

    // A missing removed part gives a default supplement, and a replacement that is not a map
    // counts as none.
    const auto empty = RoomIngredientAdjustment::fromMap({{"replacement", "Poivron"}});
    EXPECT_EQ(empty.removed, RoomSelectedSupplement{});
    EXPECT_FALSE(empty.replacement.has_value());
}

TEST(SupplementNames, PrefixShownOnceWhateverTheCase)
{
    // The prefix is trimmed and compared without regard to case, so "PIZZA Reine" does not become
    // "Pizza PIZZA Reine". The name keeps its own spelling and inner spaces, but cutting the
    // prefix also removes the spaces after it. "Pizzeria" does not begin with "Pizza" and
    // therefore gets the prefix.
    struct Case { const char *prefix; const char *name; const char *withPrefix; const char *withoutPrefix; };
    const Case cases[] = {
        {"Pizza", "Margherita", "Pizza Margherita", "Margherita"},
        {"Pizza", "PIZZA Reine", "PIZZA Reine", "Reine"},
        {nullptr, "Reine", "Reine", "Reine"},
        {"   ", "Reine", "Reine", "Reine"},
        {"Pizza", "Pizzeria", "Pizza Pizzeria", "Pizzeria"},
        {" Cuisson ", "cuisson   Saignant", "cuisson   Saignant", "Saignant"},
    };
    for (const auto &c : cases) {
        RoomSelectedSupplement s;
        s.name = c.name;
        // A null entry leaves the prefix absent, so the table can tell that case from a blank
        // prefix.
        if (c.prefix)
            s.categoryPrefix = QString(c.prefix);
        EXPECT_EQ(s.displayNameWithPrefix(), c.withPrefix) << c.name;
        EXPECT_EQ(s.displayNameWithoutPrefix(), c.withoutPrefix) << c.name;
    }
}

TEST(OrderLineKeys, IgnoreIdQuantityStatusOrderAndRounding)
{
    const RoomOrderLine base = burger();
    RoomOrderLine reordered = base;
    reordered.selectedSupplements = {base.selectedSupplements[1], base.selectedSupplements[0]};
    reordered.printerRoles = {"caisse", "cuisine"};

    // None of these differences may split a group. A blank note equals no note, and 10.00004
    // becomes 10.0000 at four decimals. Supplements and printer roles are compared regardless of
    // their order.
    const RoomOrderLine same[] = {
        base.copyWith({.id = "other", .quantity = 7, .sendStatus = RoomLineSendStatus::sentAll}),
        base.copyWith({.note = "  "}),
        base.copyWith({.unitPrice = 10.00004}),
        reordered,
    };
    for (const auto &line : same)
        EXPECT_EQ(roomOrderLineGroupingKey(line), roomOrderLineGroupingKey(base));
    EXPECT_EQ(roomOrderLineKey(base.copyWith({.note = " sans sel"}), "product"),
              roomOrderLineKey(base.copyWith({.note = "sans sel "}), "product"));

    // Each of these changes what is prepared or charged, so merging across them would lose
    // information.
    const RoomOrderLine different[] = {
        base.copyWith({.unitPrice = 10.5}),
        base.copyWith({.course = RoomLineCourse::entree}),
        base.copyWith({.note = "sans sel"}),
        base.copyWith({.selectedSupplements = QList<RoomSelectedSupplement>{supplement("Bacon", 1.5)}}),
        base.copyWith({.removedConstituents = QList<RoomSelectedSupplement>{supplement("Oignon", 0.0)}}),
    };
    for (const auto &line : different)
        EXPECT_NE(roomOrderLineGroupingKey(line), roomOrderLineGroupingKey(base));
}

// The identity key leaves the line type out, so a cancellation can be matched to the product it
// cancels. The grouping key includes it, so the two are never added up as one quantity.
TEST(OrderLineKeys, CancellationSharesIdentityButNotGrouping)
{
    const RoomOrderLine product = burger();
    const RoomOrderLine cancellation = product.copyWith({.id = "c1", .lineType = RoomOrderLineType::productCancellation});
    EXPECT_EQ(roomOrderLineProductIdentityKey(cancellation), roomOrderLineProductIdentityKey(product));
    EXPECT_NE(roomOrderLineGroupingKey(cancellation), roomOrderLineGroupingKey(product));
}

TEST(OrderLineKeys, CanonicalSupplementTexts)
{
    const QList<RoomSelectedSupplement> supplements{supplement("Frites", 2.0, true, "Accomp"), supplement("Bacon", 1.5)};
    // Entries are sorted, so Bacon comes first although it was given second. With true, the price
    // of an included supplement is written as 0.0000, so two lines differing just in that price
    // match; with false its own 2.0000 is kept.
    EXPECT_EQ(canonicalizeSupplements(supplements, true),
              "sup::bacon::Bacon::0::1.5000|sup::frites::Accomp Frites::1::0.0000");
    EXPECT_EQ(canonicalizeSupplements(supplements, false),
              "sup::bacon::Bacon::0::1.5000|sup::frites::Accomp Frites::1::2.0000");
    EXPECT_EQ(canonicalizeSupplements({}, true), "");
    // A missing replacement still writes its three empty parts, hence the row of colons after
    // Oignon. This keeps a plain removal distinct from a swap.
    EXPECT_EQ(canonicalizeIngredientAdjustments({{supplement("Oignon", 0.0), std::nullopt},
                                                 {supplement("Ail", 0.0), supplement("Persil", 0.0)}}),
              "sup::ail::Ail::sup::persil::Persil|sup::oignon::Oignon::::::");
}

TEST(OrderLineRouting, PendingProductionPrintNeedsBarOrKitchen)
{
    // Roles are matched by exact case, so "Cuisine" does not count as the kitchen, and the till
    // role alone needs no production print. A line for both bar and kitchen is no longer pending
    // once its status is sentBar.
    struct Case { QStringList roles; RoomLineSendStatus status; bool needsProduction; bool pending; };
    const Case cases[] = {
        {{"caisse"}, RoomLineSendStatus::pending, false, false},
        {{"bar"}, RoomLineSendStatus::pending, true, true},
        {{"bar", "cuisine"}, RoomLineSendStatus::sentBar, true, false},
        {{"Cuisine"}, RoomLineSendStatus::pending, false, false},
        {{}, RoomLineSendStatus::pending, false, false},
    };
    for (const auto &c : cases) {
        RoomOrderLine line;
        line.printerRoles = c.roles;
        line.sendStatus = c.status;
        EXPECT_EQ(line.requiresProductionPrint(), c.needsProduction) << c.roles.join(',').toStdString();
        EXPECT_EQ(line.hasPendingProductionPrint(), c.pending) << c.roles.join(',').toStdString();
    }
}

TEST(OrderLineCopy, ClearNoteWinsAndOtherFieldsStay)
{
    RoomOrderLine line = burger();
    line.note = "sans sel";
    // An unset note in the changes means "keep", so clearing needs its own flag, which wins when
    // both are given.
    EXPECT_FALSE(line.copyWith({.note = "autre", .clearNote = true}).note.has_value());
    EXPECT_EQ(line.copyWith({.note = "autre"}).note, QString("autre"));
    const auto copy = line.copyWith({.quantity = 5});
    EXPECT_EQ(copy.note, QString("sans sel"));
    // Setting the quantity back to 2 must restore an equal line, which shows that the first copy
    // changed nothing else.
    EXPECT_EQ(copy.copyWith({.quantity = 2}), line);
}
