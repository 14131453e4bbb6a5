/*
 * Builds orders in memory, formats them through one formatter driven by a fake clock, and checks
 * the resulting ticket both as text lines and as encoded printer bytes. The golden-file tests send
 * the document on to the encoder for a given paper width and compare the bytes with a stored file,
 * so a change in wording, order or encoding shows up there. The remaining tests pin single rules:
 * merged lines, totals, discounts, detail lines and VAT per rate. Expected amounts follow from the
 * prices set in each test and from the fixture's defaults, so changing either changes the expected
 * text.
 */
#include "features/printing/application/escpos_ticket_encoder.h"
#include "features/printing/application/room_ticket_formatter.h"
#include "support/build_paths.h"

#include "support/fake_clock.h"
#include "tests/features/printing/application/ticket_layout_fixture.h"
#include "tests/features/printing/support/golden_file.h"

#include <gtest/gtest.h>

using namespace printing;
using namespace tickettest;
using orders::RoomOrderLine;
using orders::RoomPaymentEntry;
using orders::RoomTableState;
using C = TicketLayoutComponent;

namespace {

// The id joins key and amount, for example card40, so payments stay distinct only while no two
// share both. The tip is held beside the amount and is not added to it.
RoomPaymentEntry payment(double amount, const QString &key, const QString &label, double tip = 0)
{
    RoomPaymentEntry entry;
    entry.id = key + QString::number(amount);
    entry.amount = amount;
    entry.methodKey = key;
    entry.methodLabel = label;
    entry.tipAmount = tip;
    return entry;
}

class RoomTicketFormatterTest : public ::testing::Test {
protected:
    // Declared before the formatter because members are initialised in declaration order and the
    // formatter is built from this pointer.
    std::shared_ptr<core::FakeClock> clock = std::make_shared<core::FakeClock>();
    RoomTicketFormatter formatter{clock};
    PrinterTicketLayoutConfig caisse = PrinterTicketLayoutConfig::defaultsFor(PrinterRole::caisse);
    PrinterTicketLayoutConfig bar = PrinterTicketLayoutConfig::defaultsFor(PrinterRole::bar);
};

// A paid dinner: two merged steaks with supplements, a drink, a discount, three
// payments of which one on a customer account, and a tip.
RoomTableState paidDinner()
{
    auto state = table(4);
    state.tableNote = QStringLiteral(" Anniversaire ");
    state.customerName = QStringLiteral("Mme Léa Dupré");
    // Each steak costs 24.50 plus two supplements at the fixture's 1.50, so 27.50. Three of them
    // make 82.50, and with the wine at 6.00 and the dessert at 7.00 the order comes to 95.50
    // before the discount.
    auto steak = product("l1", QString::fromUtf8("Entrecôte grillée sauce poivre"), 1, 24.5);
    steak.selectedSupplements = {supplement("Frites"), supplement("Frites")};
    steak.note = QStringLiteral(" bien cuite ");
    auto steak2 = steak;
    // Only id and quantity differ from the first steak. Name, price, supplements and note stay
    // equal, so the two lines print as one with quantity 3.
    steak2.id = "l2";
    steak2.quantity = 2;
    auto wine = product("l3", "Vin rouge 25cl", 1, 6.0, "Boissons");
    wine.vatOnSite = 20.0;
    auto dessert = product("l4", QString::fromUtf8("Crème brûlée"), 1, 7.0, "Desserts");
    dessert.vatOnSite = 5.5;
    state.lines = {steak, steak2, wine, dessert};
    state.discountAmount = 5.0;
    state.discountLabel = QStringLiteral("Fidélité");
    // The three amounts make 90.00 against 90.50 due, with the 2.50 tip kept apart. The account
    // key is what gives the second payment its own wording on the ticket.
    state.payments = {payment(40, "card", "Carte"), payment(30, "account", "Sur le compte - Dupré"),
                      payment(20, "cash", QString::fromUtf8("Espèces"), 2.5)};
    return state;
}

} // namespace

TEST_F(RoomTicketFormatterTest, CustomerNoteMatchesItsGoldenFile)
{
    // Lines and state come from two separate calls, which works because paidDinner builds equal
    // values each time.
    const auto note = formatter.buildOrderTicket(caisse, paidDinner().lines, paidDinner(), "Table 4", "NOTE",
                                                 {.includeTotal = true, .includeVatBreakdown = true});
    EXPECT_EQ(texts(note).mid(0, 4), (QStringList{"ORVANEL", "NOTE", "", "TABLE 4"}));
    EXPECT_TRUE(texts(note).contains("3 - ENTRECOTE GRILLEE SAUCE POIVRE"));
    // The 2 counts the supplement on one steak; it is not multiplied by the merged quantity of 3.
    EXPECT_TRUE(texts(note).contains("SUPP. 2 - FRITES"));
    EXPECT_TRUE(texts(note).contains("FIDELITE : -5.00 EUR"));
    EXPECT_TRUE(texts(note).contains("TOTAL INITIAL : 95.50 EUR"));
    EXPECT_TRUE(texts(note).contains("TOTAL : 90.50 EUR"));
    // The dessert is the only line at 5.5. Its share of the discounted total is 7.00 x 90.50 /
    // 95.50 = 6.63, which contains 6.63 x 5.5 / 105.5 = 0.35 of VAT. Without spreading the
    // discount it would be 0.36.
    EXPECT_TRUE(texts(note).contains("TVA 5,5   : 0.35 EUR"));
    // A payment on account has its own line in place of a numbered one, yet it still counts in the
    // numbering: the cash payment after it is number 3, not 2.
    EXPECT_TRUE(texts(note).contains("SUR COMPTE CLIENT : 30.00 EUR - SUR LE COMPTE - DUPRE"));
    EXPECT_TRUE(texts(note).contains("PAIEMENT 3 : 20.00 EUR - ESPECES"));
    // The bytes depend on the paper width as well as on the document, so the width passed here has
    // to agree with the one the golden file was made for.
    printingtest::expectMatchesGolden(testsupport::buildPath("ORVANEL_PRINTING_FIXTURES"), "note_caisse_80mm",
                                      EscPosTicketEncoder::buildEscPosBytes(note, PrinterPaperWidth::mm80));
}

TEST_F(RoomTicketFormatterTest, BarTicketMatchesItsGoldenFile)
{
    auto state = table(12);
    auto coca = product("b1", "Coca", 2, 3.5, "Boissons");
    coca.printerRoles = {"bar"};
    // This line keeps the fixture's cuisine role while the drink above is given bar. The accents,
    // the comma and the length of the name reach the encoder for the narrow 58 mm paper.
    auto mojito = product("b2", "Mojito sans sucre ajouté, très frais", 1, 9.0, "Cocktails");
    mojito.note = "Paille";
    state.lines = {coca, mojito};
    const auto ticket = formatter.buildOrderTicket(bar, state.lines, state, "Table 12", "COMMANDE BAR");
    EXPECT_EQ(texts(ticket).first(), "ORVANEL");
    // 2 x 3.50 + 9.00 is 16.00, the total that would be printed if it were asked for. No options
    // are passed here, and the total is left out by default.
    EXPECT_FALSE(texts(ticket).contains("TOTAL : 16.00 EUR"));
    printingtest::expectMatchesGolden(testsupport::buildPath("ORVANEL_PRINTING_FIXTURES"), "bar_commande_58mm",
                                      EscPosTicketEncoder::buildEscPosBytes(ticket, PrinterPaperWidth::mm58));
}

TEST_F(RoomTicketFormatterTest, TakeawayNoteMatchesItsGoldenFile)
{
    // Built by hand rather than with the table helper, which would set covers, a table number and
    // an opening time that a takeaway order does not have.
    RoomTableState state;
    state.id = "emporte-7";
    state.sessionKind = orders::OrderSessionKind::takeaway;
    state.dailyNumber = 7;
    state.customerName = "Karim";
    state.customerPhone = "06 12 34 56 78";
    state.deliveryAt = QDateTime(QDate(2026, 3, 14), QTime(19, 30));
    auto pizza = product("p1", "Pizza Reine", 2, 11.0, "Pizzas");
    pizza.saleMode = orders::RoomOrderSaleMode::takeaway;
    pizza.vatTakeaway = 5.5;
    state.lines = {pizza};
    // The primary header takes the place of the default first line, while the title and the
    // context label keep their positions after it.
    const auto ticket = formatter.buildOrderTicket(caisse, state.lines, state, "Emporte 7", "A EMPORTER",
                                                   {.includeTotal = true, .primaryHeader = QString("A EMPORTER 7")});
    EXPECT_EQ(texts(ticket).mid(0, 4), (QStringList{"A EMPORTER 7", "A EMPORTER", "", "EMPORTE 7"}));
    // The ticket closes with the delivery date and time under a blank line. The 19:30 can only
    // come from deliveryAt, since the fake clock stands at 12:00.
    EXPECT_EQ(texts(ticket).mid(texts(ticket).size() - 3), (QStringList{"", "14/03/2026", "19:30"}));
    EXPECT_TRUE(texts(ticket).contains("DATE LIVRAISON : 14/03/2026"));
    EXPECT_FALSE(texts(ticket).join('\n').contains("COUVERTS")) << "a takeaway order has no covers";
    printingtest::expectMatchesGolden(testsupport::buildPath("ORVANEL_PRINTING_FIXTURES"), "note_emporter_80mm",
                                      EscPosTicketEncoder::buildEscPosBytes(ticket, PrinterPaperWidth::mm80));
}

TEST_F(RoomTicketFormatterTest, ContextLabelsAndTheDefaultHeader)
{
    auto state = table(4);
    state.lines = {product("l1", "Soupe", 1, 6.0)};
    // A label that already begins with the word Table prints as it is; another one, such as
    // Terrasse 2 below, gets the TABLE prefix.
    EXPECT_TRUE(texts(formatter.buildOrderTicket(bar, state.lines, state, "Table 4", "NOTE")).contains("TABLE 4"));
    const auto prefixed = texts(formatter.buildOrderTicket(bar, state.lines, state, "Terrasse 2", "NOTE"));
    EXPECT_TRUE(prefixed.contains("TABLE : TERRASSE 2"));
    // The opening time comes from the table fixture, whereas the ticket's own date on the next
    // line comes from the fake clock.
    EXPECT_TRUE(prefixed.contains("OUVERTURE : 11:42"));
    EXPECT_TRUE(prefixed.contains("DATE : 14/03/2026 12:00"));
    EXPECT_TRUE(prefixed.contains("COUVERTS : 2"));
    state.covers = 0;
    EXPECT_FALSE(texts(formatter.buildOrderTicket(bar, state.lines, state, "Table 4", "NOTE")).join('\n').contains("COUVERTS"))
        << "covers never given";
    // Leaving out the header label removes the context line, even though the same label is still
    // passed in.
    const auto withoutLabel = texts(formatter.buildOrderTicket(bar, state.lines, state, "Table 4", "NOTE",
                                                               {.includeHeaderLabel = false}));
    EXPECT_FALSE(withoutLabel.contains("TABLE 4"));
}

TEST_F(RoomTicketFormatterTest, EveryComponentHiddenLeavesOneBlankLinePerMergedLine)
{
    // copyWithVisibility returns a changed copy, so each result is assigned back to gather all the
    // hidden components in one configuration.
    auto hidden = caisse;
    for (const auto component : C::values)
        hidden = hidden.copyWithVisibility(component, false);
    auto state = paidDinner();
    const auto ticket = formatter.buildOrderTicket(hidden, state.lines, state, "Table 4", "NOTE",
                                                   {.includeTotal = true, .includeVatBreakdown = true});
    // Four order lines go in, but the two steaks merge, which leaves three groups and one blank
    // for each. Header, totals and payments leave nothing behind, not even a separator.
    EXPECT_EQ(ticket.lines, QList<RoomTicketLine>(3, RoomTicketLine::blank()));
}

TEST_F(RoomTicketFormatterTest, TotalsDifferWithoutToleranceAndDiscountsNeedOne)
{
    auto state = table(3);
    state.lines = {product("l1", "Soupe", 1, 6.0)};
    // The discount is too small to be printed as a line, but 6.00 and 5.99995 are still unequal.
    // The initial total therefore appears with no discount line to explain it.
    state.discountAmount = 0.00005;
    const auto tiny = texts(formatter.buildOrderTicket(caisse, state.lines, state, "Table 3", "NOTE",
                                                       {.includeTotal = true}));
    EXPECT_TRUE(tiny.contains("TOTAL INITIAL : 6.00 EUR"));
    EXPECT_FALSE(tiny.contains("REMISE : -0.00 EUR"));
    state.discountAmount = 1.0;
    // A label made only of spaces counts as no label, so the line falls back to REMISE.
    state.discountLabel = QString("  ");
    const auto discounted = texts(formatter.buildOrderTicket(caisse, state.lines, state, "Table 3", "NOTE",
                                                             {.includeTotal = true}));
    EXPECT_TRUE(discounted.contains("REMISE : -1.00 EUR"));
    EXPECT_TRUE(discounted.contains("TOTAL : 5.00 EUR"));
}

TEST_F(RoomTicketFormatterTest, DetailLinesCountSupplementsAndPreferAdjustments)
{
    auto line = product("l1", "Burger", 1, 12.0);
    line.constituents = {catalog::CatalogItemConstituent{"i1", "c1", "Salade"}};
    line.selectedSupplements = {supplement("Bacon"), supplement("Bacon"), supplement("Bacon"), supplement("Oeuf")};
    line.removedConstituents = {supplement("Oignon", 0)};
    line.note = QString::fromUtf8("  sans sel ");
    // The second argument adds the constituents, here AVEC SALADE. Equal supplements are counted
    // together in order of first appearance, and a count of one is not printed. The note is
    // trimmed and comes last.
    EXPECT_EQ(RoomTicketFormatter::buildDetailLines(line, true),
              (QStringList{"AVEC SALADE", "SUPP. 3 - BACON", "SUPP. OEUF", "SANS OIGNON", "NOTE : SANS SEL"}));

    // Each adjustment pairs a removed item with an optional replacement. Once there are
    // adjustments they stand in for removedConstituents, so SANS OIGNON is gone from the expected
    // lines although the line still holds it.
    line.ingredientAdjustments = {{supplement("Cheddar", 0), supplement(QString::fromUtf8("Chèvre"), 0)},
                                  {supplement("Cornichon", 0), std::nullopt}};
    EXPECT_EQ(RoomTicketFormatter::buildDetailLines(line, false),
              (QStringList{"SUPP. 3 - BACON", "SUPP. OEUF", "SANS CHEDDAR AVEC CHEVRE", "SANS CORNICHON",
                           "NOTE : SANS SEL"}));

    auto removal = line;
    // The line type alone turns the supplement wording into a cancellation; the grouped count
    // stays the same.
    removal.lineType = orders::RoomOrderLineType::supplementRemoval;
    EXPECT_EQ(RoomTicketFormatter::buildDetailLines(removal, false).first(), "ANNUL SUPP. 3 - BACON");
}

TEST_F(RoomTicketFormatterTest, KitchenDetailsGatherTaggedModifications)
{
    auto line = product("l1", "Burger", 1, 12.0);
    // The tag in brackets picks the station and is cut from the printed name. Its case does not
    // matter: the supplement tagged plancha and the removal tagged PLANCHA land in the same group.
    line.selectedSupplements = {supplement("Bacon (plancha)"), supplement("Cheddar (SND)"),
                                supplement("Pain (four)")};
    line.removedConstituents = {supplement("Oignon (PLANCHA)", 0)};
    line.note = "bien cuit";
    // The flag is true for the station headings only. The note comes first at three spaces, as do
    // the headings, and the entries of a group are indented by six.
    const QList<KitchenDetailLine> expected{
        {"   NOTE : BIEN CUIT", false},         {"   MODIFICATIONS PLANCHA", true}, {"      SUPP. BACON", false},
        {"      SANS OIGNON", false},           {"   MODIFICATIONS SANDWICH", true}, {"      SUPP. CHEDDAR", false},
        {"   MODIFICATIONS FOUR", true},        {"      SUPP. PAIN", false},
    };
    EXPECT_EQ(RoomTicketFormatter::buildKitchenDetailLines(line, false), expected);

    auto untagged = product("l2", "Frites", 1, 4.0);
    // Without a space before the bracket the text is part of the name, not a tag, so it prints in
    // full and no heading is made.
    untagged.selectedSupplements = {supplement("Sel(plancha)")};
    EXPECT_EQ(RoomTicketFormatter::buildKitchenDetailLines(untagged, false),
              (QList<KitchenDetailLine>{{"   SUPP. SEL(PLANCHA)", false}}));
}

TEST_F(RoomTicketFormatterTest, VatIsSummedPerRateInAscendingOrder)
{
    auto state = table(5);
    auto soup = product("l1", "Soupe", 2, 5.5);
    soup.vatOnSite = 10;
    // The cancellation copies price and rate, and its line type makes it count against the sale:
    // 11.00 holds 1.00 of VAT at 10, less 0.50 for the cancelled 5.50, which leaves 0.50.
    auto cancelled = soup;
    cancelled.id = "l2";
    cancelled.quantity = 1;
    cancelled.lineType = orders::RoomOrderLineType::productCancellation;
    // 2.11 x 5.5 / 105.5 gives 0.11, as prices include VAT.
    auto bread = product("l3", "Pain", 1, 2.11);
    bread.vatOnSite = 5.5;
    auto gift = product("l4", "Offert", 1, 0);
    state.lines = {soup, cancelled, bread, gift};
    const auto lines = texts(formatter.buildOrderTicket(caisse, state.lines, state, "Table 5", "NOTE",
                                                        {.includeTotal = true, .includeVatBreakdown = true}));
    const auto first = lines.indexOf("TVA 5,5   : 0.11 EUR");
    EXPECT_GE(first, 0);
    // Reading the very next line checks the ascending order as well as the amount; the lines were
    // added with the higher rate first.
    EXPECT_EQ(lines.value(first + 1), "TVA 10   : 0.50 EUR");
}

// The VAT printed is of what the customer pays: a discount is spread over the rates.
TEST_F(RoomTicketFormatterTest, VatIsOfTheDiscountedTotal)
{
    auto state = table(6);
    auto pasta = product("l1", "Pates", 2, 15.0);
    pasta.vatOnSite = 10;
    auto fish = product("l2", "Poisson", 1, 24.5);
    fish.vatOnSite = 10;
    auto wine = product("l3", "Vin", 1, 18.0);
    wine.vatOnSite = 20;
    // At rate 10 there is 30.00 + 24.50 = 54.50, and at rate 20 there is 18.00, so 72.50 before
    // any discount.
    state.lines = {pasta, fish, wine};
    struct Case {
        double discount;
        const char *total, *vat10, *vat20;
    };
    // Taking off 7.25 leaves 0.9 of the total: 49.05 / 11 = 4.46 and 16.20 / 6 = 2.70. Taking off
    // 2.50 leaves 70.00 / 72.50, a ratio that does not come out even, and gives 4.78 and 2.90
    // after rounding.
    const Case cases[] = {
        {7.25, "TOTAL : 65.25 EUR", "TVA 10   : 4.46 EUR", "TVA 20   : 2.70 EUR"},
        {2.50, "TOTAL : 70.00 EUR", "TVA 10   : 4.78 EUR", "TVA 20   : 2.90 EUR"},
    };
    for (const Case &c : cases) {
        state.discountAmount = c.discount;
        const auto lines = texts(formatter.buildOrderTicket(caisse, state.lines, state, "Table 6", "NOTE",
                                                            {.includeTotal = true, .includeVatBreakdown = true}));
        EXPECT_TRUE(lines.contains(c.total)) << lines.join('\n').toStdString();
        const auto first = lines.indexOf(c.vat10);
        EXPECT_GE(first, 0) << lines.join('\n').toStdString();
        EXPECT_EQ(lines.value(first + 1), c.vat20);
    }
}
