/*
 * Checks what the kitchen formatter writes for production, takeaway, cancellation and follow-up
 * tickets. Each test builds an order state and its lines, formats them into a ticket document, and
 * looks at the document's texts for order, headings and rules. Four of the tests then encode the
 * document for a paper width and compare the bytes with a golden file, so a change in the
 * formatter or in the encoder can make them fail. The time comes from a fake clock, which keeps
 * the printed date the same from run to run.
 */
#include "features/printing/application/escpos_ticket_encoder.h"
#include "features/printing/application/kitchen_ticket_formatter.h"
#include "support/build_paths.h"

#include "support/fake_clock.h"
#include "tests/features/printing/application/ticket_layout_fixture.h"
#include "tests/features/printing/support/golden_file.h"

#include <gtest/gtest.h>

using namespace printing;
using namespace tickettest;
using orders::RoomOrderLine;
using orders::RoomTableState;
using C = TicketLayoutComponent;

namespace {

RoomOrderLine starter(const QString &id, const QString &name, qint64 quantity = 1)
{
    auto line = product(id, name, quantity, 8.0, "Entrees");
    // The course, not the category name, marks a line as a starter; lines built by product() alone
    // serve as the followers in these tests.
    line.course = orders::RoomLineCourse::entree;
    return line;
}

class KitchenTicketFormatterTest : public ::testing::Test {
protected:
    std::shared_ptr<core::FakeClock> clock = std::make_shared<core::FakeClock>();
    KitchenTicketFormatter kitchen{clock};
    PrinterTicketLayoutConfig layout = PrinterTicketLayoutConfig::defaultsFor(PrinterRole::cuisine);
};

} // namespace

TEST_F(KitchenTicketFormatterTest, ProductionTicketMatchesItsGoldenFile)
{
    auto state = table(4);
    state.customerName = "M. Martin";
    state.tableNote = "Allergie noix";
    auto burger = product("l2", "Burger maison", 2, 14.0, "Plats");
    burger.selectedSupplements = {supplement("Bacon (plancha)"), supplement("Cheddar (SND)")};
    burger.note = "saignant";
    const QList<RoomOrderLine> lines{starter("l1", QString::fromUtf8("Velouté de potimarron")), burger,
                                     product("l3", "Tiramisu", 1, 6.0, "Desserts")};
    const auto ticket = kitchen.buildKitchenTicketDocument(layout, lines, state);
    const auto printed = texts(ticket);
    // mid(0, 2) ties the heading and print time to the top of the ticket, where contains() would
    // accept them at any place.
    EXPECT_EQ(printed.mid(0, 2), (QStringList{"TABLE 4", "IMPRIME LE 14/03/2026 12:00"}));
    EXPECT_TRUE(printed.contains("ENTREES"));
    EXPECT_TRUE(printed.contains("SUITES"));
    // Item titles keep the order's letters; the encoder normalises them.
    EXPECT_TRUE(printed.contains(QString::fromUtf8("1. Velouté de potimarron")));
    // The burger is ordered before the tiramisu, yet the dessert heading comes first: headings do
    // not follow the order of entry.
    EXPECT_LT(printed.indexOf("DESSERTS"), printed.indexOf("PLATS"));
    EXPECT_FALSE(printed.contains("COMMANDE CUISINE"));
    printingtest::expectMatchesGolden(testsupport::buildPath("ORVANEL_PRINTING_FIXTURES"), "cuisine_commande_80mm",
                                      EscPosTicketEncoder::buildEscPosBytes(ticket, PrinterPaperWidth::mm80));
}

// Two rules with only blank lines between them frame nothing: a rule that ends one block
// also opens the next.
static void expectNoEmptyBlock(const QStringList &printed)
{
    // The empty check must come first because text[0] is read after it. Rules made of dashes, such
    // as those under section headings, do not count here.
    const auto isRule = [](const QString &text) { return !text.isEmpty() && text == QString(text.size(), text[0]) && text[0] == u'='; };
    for (qsizetype i = 0; i < printed.size(); ++i) {
        if (!isRule(printed[i]))
            continue;
        // Blank lines are skipped, so "====", "", "====" fails with rules at 0 and 2. The outer
        // loop still visits the second rule, which is then checked as the start of the next block.
        qsizetype next = i + 1;
        while (next < printed.size() && printed[next].isEmpty())
            ++next;
        // The bound keeps a rule that closes the ticket from being an error, and guards the index.
        EXPECT_FALSE(next < printed.size() && isRule(printed[next])) << "rules at " << i << " and " << next;
    }
}

// A takeaway order with its customer: no covers (it has none), and the customer's block
// runs straight into the dishes.
TEST_F(KitchenTicketFormatterTest, TakeawayTicketMatchesItsGoldenFile)
{
    RoomTableState state;
    state.sessionKind = orders::OrderSessionKind::takeaway;
    state.dailyNumber = 12;
    state.customerName = "Karim";
    state.customerPhone = "06 12 34 56 78";
    state.deliveryAt = QDateTime(QDate(2026, 3, 14), QTime(19, 30));
    const auto ticket = kitchen.buildKitchenTicketDocument(
        layout, {product("p1", "Pizza Reine", 2, 11.0, "Pizzas")}, state);
    const auto printed = texts(ticket);
    // Rules are 30 signs long in the document whatever the paper; the encoder stretches them to
    // the printer's width.
    EXPECT_EQ(printed.mid(0, 7), (QStringList{"A EMPORTER 12", "IMPRIME LE 14/03/2026 12:00", "", QString(30, u'='),
                                              "CLIENT : KARIM", "TEL : 06 12 34 56 78", QString(30, u'=')}));
    // The number before the name is the quantity, not a position in the list.
    EXPECT_EQ(printed.value(7), "2. Pizza Reine");
    expectNoEmptyBlock(printed);
    // The lines are joined because contains() on a list compares whole entries, and "4 COUVERTS"
    // would slip past it.
    EXPECT_FALSE(printed.join('\n').contains("COUVERTS"));
    printingtest::expectMatchesGolden(testsupport::buildPath("ORVANEL_PRINTING_FIXTURES"), "cuisine_emporter_80mm",
                                      EscPosTicketEncoder::buildEscPosBytes(ticket, PrinterPaperWidth::mm80));
}

TEST_F(KitchenTicketFormatterTest, CancellationTicketMatchesItsGoldenFile)
{
    RoomTableState state;
    state.sessionKind = orders::OrderSessionKind::takeaway;
    // With no daily number set, the heading falls back on the display number and prints "A
    // EMPORTER 7".
    state.displayNumber = 7;
    state.deliveryAt = QDateTime(QDate(2026, 3, 14), QTime(20, 15));
    auto cancelled = product("c1", "Pizza Reine", 2, 11.0, "Pizzas");
    // The quantity stays 2 in the order; the line type is what makes the ticket print "-2.".
    cancelled.lineType = orders::RoomOrderLineType::productCancellation;
    const auto ticket = kitchen.buildKitchenTicketDocument(layout, {cancelled}, state, "ANNULATION",
                                                           QString("Annulation"));
    const auto printed = texts(ticket);
    EXPECT_EQ(printed.first(), "A EMPORTER 7");
    const auto subtitle = printed.indexOf("ANNULATION");
    // Index 0 holds the order heading, and a missing subtitle gives -1; either would make the
    // neighbour checks below meaningless.
    ASSERT_GT(subtitle, 0);
    EXPECT_EQ(printed.value(subtitle - 1), QString(30, u'='));
    EXPECT_EQ(printed.value(subtitle + 1), QString(30, u'='));
    expectNoEmptyBlock(printed);
    EXPECT_TRUE(printed.contains("-2. Pizza Reine"));
    EXPECT_EQ(printed.mid(printed.size() - 2), (QStringList{"LIVRAISON 20:15", "14/03/2026"}));
    printingtest::expectMatchesGolden(testsupport::buildPath("ORVANEL_PRINTING_FIXTURES"), "cuisine_annulation_58mm",
                                      EscPosTicketEncoder::buildEscPosBytes(ticket, PrinterPaperWidth::mm58));
}

TEST_F(KitchenTicketFormatterTest, SuiteClaimMatchesItsGoldenFile)
{
    auto state = table(9);
    state.covers = 4;
    const QList<RoomOrderLine> lines{product("s1", "Magret de canard", 2, 19.0), product("s2", "Risotto", 1, 15.0)};
    // Hiding the primary header has no effect on a claim ticket: table, covers and print time are
    // still expected below.
    auto hidden = layout.copyWithVisibility(C::primaryHeader, false);
    const auto ticket = kitchen.buildSuiteClaimTicketDocument(hidden, lines, state);
    // "3 PLATS" adds up the quantities, 2 and 1, and does not count the two lines.
    EXPECT_EQ(texts(ticket).mid(0, 10),
              (QStringList{"RECLAMATION", "SUITE", "", "TABLE 9", "4 COUVERTS", "IMPRIME LE 14/03/2026 12:00", "",
                           "SUITE DE LA COMMANDE", "3 PLATS", QString(30, u'=')}));
    // One dish of quantity 1 must use the singular, at the same position 8 as above although the
    // header is visible in this layout.
    EXPECT_EQ(texts(kitchen.buildSuiteClaimTicketDocument(layout, {lines.last()}, state)).value(8), "1 PLAT");
    printingtest::expectMatchesGolden(testsupport::buildPath("ORVANEL_PRINTING_FIXTURES"), "cuisine_reclamation_suite_80mm",
                                      EscPosTicketEncoder::buildEscPosBytes(ticket, PrinterPaperWidth::mm80));
}

TEST_F(KitchenTicketFormatterTest, SectionsAppearOnlyWithStarters)
{
    auto state = table(2);
    const QList<RoomOrderLine> followers{product("l1", "Steak", 1, 18.0), product("l2", "Saumon", 1, 19.0)};
    // Without a starter there is nothing to separate, so the dishes print with no section
    // headings.
    const auto plain = texts(kitchen.buildKitchenTicketDocument(layout, followers, state));
    EXPECT_FALSE(plain.contains("ENTREES"));
    EXPECT_FALSE(plain.contains("SUITES"));
    EXPECT_FALSE(plain.contains("PLATS"));

    const auto sections = texts(kitchen.buildKitchenTicketDocument(layout, {starter("e1", "Soupe"), followers[0],
                                                                            followers[1]},
                                                                   state));
    const auto entrees = sections.indexOf("ENTREES");
    ASSERT_GE(entrees, 0);
    // A heading is followed by a dashed rule and then its first dish, hence the offsets 1 and 2
    // here and for the followers.
    EXPECT_EQ(sections.value(entrees + 1), QString(30, u'-'));
    EXPECT_EQ(sections.value(entrees + 2), "1. Soupe");
    EXPECT_EQ(sections.value(sections.indexOf("SUITES") + 2), "1. Steak");

    // An order without lines still gives a ticket, which ends with a sentence saying so.
    const auto empty = texts(kitchen.buildKitchenTicketDocument(layout, {}, state));
    EXPECT_EQ(empty.last(), "AUCUNE LIGNE CUISINE.");
}

TEST_F(KitchenTicketFormatterTest, SubtitlesAndHeaders)
{
    // Neither a daily nor a display number is set, which is the case that prints "EN ATTENTE" in
    // place of a number.
    RoomTableState waiting;
    waiting.sessionKind = orders::OrderSessionKind::takeaway;
    const auto addition = texts(kitchen.buildKitchenTicketDocument(layout, {product("l1", "Steak", 1, 18.0)}, waiting,
                                                                   "CORRECTION SUPPLEMENTS",
                                                                   QString("AJOUT SUPPLEMENT")));
    EXPECT_EQ(addition.first(), "A EMPORTER EN ATTENTE");
    const auto subtitle = addition.indexOf("AJOUT SUPPLEMENT");
    ASSERT_GT(subtitle, 0);
    // Unlike the cancellation subtitle, an addition is not framed by a rule above it.
    EXPECT_NE(addition.value(subtitle - 1), QString(30, u'='));
    // Two texts are passed, and the ticket shows the optional last one, not this one.
    EXPECT_FALSE(addition.contains("CORRECTION SUPPLEMENTS"));

    const auto hidden = layout.copyWithVisibility(C::primaryHeader, false);
    const auto noHeader = texts(kitchen.buildKitchenTicketDocument(hidden, {product("l1", "Steak", 1, 18.0)}, table(3)));
    // On a production ticket the hidden header takes both the print time and the table name with
    // it, unlike on a claim ticket.
    EXPECT_FALSE(noHeader.join('\n').contains("IMPRIME LE"));
    EXPECT_FALSE(noHeader.contains("TABLE 3"));
}
