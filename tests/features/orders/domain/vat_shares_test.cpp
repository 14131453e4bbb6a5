/*
 * Pins how a ticket discount is split over VAT rates, in whole cents. Tables of tickets go through
 * vatSharesAfterDiscount, and the rows that come back are compared one by one, then added up
 * against the gross less the discount. A discount has a total and, optionally, parts tied to a
 * rate: those parts come off their own rate first and the remainder is shared in proportion. The
 * last test takes the same figures through a stored session and back.
 */
#include "features/orders/domain/room_table_state.h"
#include "features/orders/domain/vat_shares.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

using namespace orders;

namespace {

// Builds a one-article line from a signed price. The sign is carried by the line type, not by the
// price: -10.0 becomes a productCancellation with a unitPrice of 10. Both rates are kept on the
// line, and the sale mode decides which one counts.
RoomOrderLine line(double total, double onSite, double takeaway = 0.0, bool takeawayMode = false)
{
    RoomOrderLine out;
    out.quantity = 1;
    out.unitPrice = std::abs(total);
    out.lineType = total < 0 ? RoomOrderLineType::productCancellation : RoomOrderLineType::product;
    out.vatOnSite = onSite;
    out.vatTakeaway = takeaway;
    out.saleMode = takeawayMode ? RoomOrderSaleMode::takeaway : RoomOrderSaleMode::onSite;
    return out;
}

// One expected row: the rate in percent, then the amount with taxes and the VAT inside it, both in
// cents.
struct Expected {
    double rate;
    qint64 included, vat;
};

} // namespace

// The VAT is of what the customer pays: the discount spread over the rates, every cent placed.
TEST(VatShares, TheDiscountIsSpreadOverTheRatesAndThePartsAddUp)
{
    struct Case {
        const char *name;
        QList<RoomOrderLine> lines;
        double discount;
        QList<Expected> expected;
    };
    const QList<RoomOrderLine> evening{line(30.0, 10), line(18.0, 20), line(24.5, 10)};
    // Rows are expected in the order the rates first appear in the lines, not sorted. VAT is taken
    // out of the price with taxes: 54.50 at 10 % gives 5450 x 10 / 110 = 495.45, so 495.
    const Case cases[] = {
        {"no discount", evening, 0.0, {{10, 5450, 495}, {20, 1800, 300}}},
        {"10 %: 72.50 becomes 65.25", evening, 7.25, {{10, 4905, 446}, {20, 1620, 270}}},
        // 2.50 x 54.50 / 72.50 = 1.879..., 2.50 x 18 / 72.50 = 0.620...: the odd cent goes to the larger remainder.
        {"fixed 2.50", evening, 2.50, {{10, 5262, 478}, {20, 1738, 290}}},
        {"a rate of 0 takes its share and has no row", {line(50.0, 0), line(50.0, 20)}, 10.0, {{20, 4500, 750}}},
        {"a cancellation lowers its rate", {line(40.0, 10), line(-10.0, 10), line(30.0, 5.5)}, 6.0,
         {{10, 2700, 245}, {5.5, 2700, 141}}},
        {"takeaway rate by sale mode", {line(11.0, 20, 10, true)}, 0.0, {{10, 1100, 100}}},
        {"discount above the total", evening, 100.0, {}},
        {"negative discount counts as none", {line(12.0, 20)}, -3.0, {{20, 1200, 200}}},
        {"nothing left at a rate", {line(10.0, 20), line(-10.0, 20)}, 0.0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // With no parts on articles given, the whole discount is shared in proportion.
        const QList<VatShare> shares = vatSharesAfterDiscount(c.lines, {.amount = c.discount});
        // The size has to match before both lists are indexed together; a mismatch ends the test
        // here, so the cases after it do not run.
        ASSERT_EQ(shares.size(), c.expected.size());
        for (qsizetype i = 0; i < shares.size(); ++i) {
            EXPECT_DOUBLE_EQ(shares[i].rate, c.expected[i].rate);
            EXPECT_EQ(shares[i].includedCents, c.expected[i].included);
            EXPECT_EQ(shares[i].vatCents, c.expected[i].vat);
            // Net and VAT must rebuild the price with taxes to the cent, which two separate
            // roundings could miss.
            EXPECT_EQ(shares[i].excludedCents() + shares[i].vatCents, shares[i].includedCents);
        }
    }
}

// Whatever the split, the rates' parts taxes included come to the total less the discount.
TEST(VatShares, PartsAlwaysComeToThePayableTotal)
{
    // No rate of 0 here: such a rate has no row, so the sum below would fall short of the payable
    // total.
    const double rates[] = {5.5, 10, 20};
    for (int seed = 1; seed <= 200; ++seed) {
        QList<RoomOrderLine> lines;
        qint64 gross = 0;
        for (int i = 0; i < 1 + seed % 7; ++i) {
            // Fixed arithmetic in place of random numbers, so a failing seed gives the same ticket
            // again. Prices run from 1.01 to 41.00.
            const qint64 cents = 101 + (seed * 7919 + i * 104729) % 4000;
            lines << line(double(cents) / 100.0, rates[(seed + i) % 3]);
            gross += cents;
        }
        // The modulo keeps the discount between nothing and the whole gross. Beyond the gross, the
        // expected sum would turn negative.
        const qint64 discount = (seed * 37) % (gross + 1);
        // A part of it, up to all of it, given on the articles of one rate (when it holds them).
        const QList<ArticleDiscount> onArticles{{.vatRate = rates[seed % 3], .amount = double(discount * (seed % 4)) / 300.0}};
        // The same discount is tried without and with a part on articles. The part is 0, 1, 2 or 3
        // thirds of it, at the rate of the first line. It may exceed what that rate holds: seed
        // 199 puts 73.63 on articles worth 61.51, and the excess has to go to the other rates.
        for (const TicketDiscount &given : {TicketDiscount{.amount = double(discount) / 100.0},
                                            TicketDiscount{.amount = double(discount) / 100.0, .onArticles = onArticles}}) {
            const auto shares = vatSharesAfterDiscount(lines, given);
            const qint64 sum = std::accumulate(shares.cbegin(), shares.cend(), qint64(0),
                                               [](qint64 s, const VatShare &v) { return s + v.includedCents; });
            EXPECT_EQ(sum, gross - discount) << "seed " << seed;
        }
    }
}

// A gift or a discount on chosen articles lowers the rate of those articles alone; only what
// was taken off the whole ticket is shared over the rates. Coca 3.50 at 20 %, steak and
// chips 18.50 at 10 %.
TEST(VatShares, ADiscountOnArticlesLowersTheirOwnRate)
{
    RoomOrderLine coca = line(3.50, 20);
    RoomOrderLine steak = line(18.50, 10);
    RoomOrderLine cocaTakeaway = line(3.50, 20, 5.5, true);
    RoomOrderLine steakTakeaway = line(18.50, 10, 10, true);
    // Adds a part for the article to those already given, so calls can be nested: on(coca, 3.50,
    // on(steak, 1.85)) holds one part for each of the two rates.
    const auto on = [](const RoomOrderLine &article, double value, QList<ArticleDiscount> parts = {}) {
        return withArticleDiscount(std::move(parts), article, value);
    };
    struct Case {
        const char *name;
        QList<RoomOrderLine> lines;
        TicketDiscount discount;
        QList<Expected> expected;
    };
    const QList<RoomOrderLine> meal{coca, steak};
    // The amount is the full discount, parts included. With 5.50 of which 3.50 on the coca, 2.00
    // is left to share, and the steak alone still has a value: 18.50 becomes 16.50. A part is
    // limited both by what its rate holds and by the amount itself.
    const Case cases[] = {
        {"the coca given: it brings in nothing", meal, {3.50, on(coca, 3.50)}, {{10, 1850, 168}}},
        {"10 % off the coca only", meal, {0.35, on(coca, 0.35)}, {{20, 315, 53}, {10, 1850, 168}}},
        {"1.00 off the coca only", meal, {1.00, on(coca, 1.00)}, {{20, 250, 42}, {10, 1850, 168}}},
        {"10 % off the ticket is shared", meal, {2.20}, {{20, 315, 53}, {10, 1665, 151}}},
        // 2.00 x 3.50 / 22.00 = 0.318..., 2.00 x 18.50 / 22.00 = 1.681...: the odd cent to the larger remainder.
        {"2.00 off the ticket is shared", meal, {2.00}, {{20, 318, 53}, {10, 1682, 153}}},
        {"the coca given, then 2.00 off the ticket from what is left", meal, {5.50, on(coca, 3.50)}, {{10, 1650, 150}}},
        {"10 % off the steak and the coca given", meal, {5.35, on(coca, 3.50, on(steak, 1.85))}, {{10, 1665, 151}}},
        {"two gifts at one rate add up", {coca, line(3.50, 20), steak}, {5.00, on(coca, 2.00, on(coca, 3.00))},
         {{20, 200, 33}, {10, 1850, 168}}},
        {"takeaway: the coca's own takeaway rate", {cocaTakeaway, steakTakeaway}, {3.50, on(cocaTakeaway, 3.50)},
         {{10, 1850, 168}}},
        {"the steak wholly off", meal, {18.50, on(steak, 18.50)}, {{20, 350, 58}}},
        {"more given on the coca than it holds: the rest is shared", meal, {5.00, on(coca, 5.00)}, {{10, 1700, 155}}},
        {"a part whose articles are gone is shared", {steak}, {1.85, on(coca, 1.85)}, {{10, 1665, 151}}},
        {"parts beyond the discount kept within it", meal, {1.00, on(coca, 3.50)}, {{20, 250, 42}, {10, 1850, 168}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<VatShare> shares = vatSharesAfterDiscount(c.lines, c.discount);
        ASSERT_EQ(shares.size(), c.expected.size());
        qint64 paid = 0;
        qint64 gross = 0;
        for (qsizetype i = 0; i < shares.size(); ++i) {
            EXPECT_DOUBLE_EQ(shares[i].rate, c.expected[i].rate);
            EXPECT_EQ(shares[i].includedCents, c.expected[i].included);
            EXPECT_EQ(shares[i].vatCents, c.expected[i].vat);
            paid += shares[i].includedCents;
        }
        for (const RoomOrderLine &l : c.lines)
            gross += std::llround(l.total() * 100);
        // Euros are rounded back to cents before comparing, as products such as 18.50 x 100 are
        // made in floating point.
        EXPECT_EQ(paid, gross - std::llround(c.discount.amount * 100));
    }
}

// The discount a session stores as the VAT reads it: sessions written before the parts on
// articles keep the proportional share.
TEST(VatShares, ASessionGivesItsDiscountAndItsPartsOnArticles)
{
    RoomTableState session;
    session.lines = {line(3.50, 20), line(18.50, 10)};
    session.discountAmount = 3.50;
    docdb::Map stored = session.toMap();
    // Taking the key out gives the map of a session that has no parts. The 3.50 is then shared:
    // 3.50 x 3.50 / 22.00 = 0.556, so the coca keeps 2.94 and the steak 15.56.
    stored.remove(QStringLiteral("articleDiscounts"));
    const QList<VatShare> before = vatSharesAfterDiscount(session.lines, TicketDiscount::of(RoomTableState::fromMap("t", stored)));
    ASSERT_EQ(before.size(), 2);
    EXPECT_EQ(before[0].includedCents, 294);
    EXPECT_EQ(before[1].includedCents, 1556);

    // With the part stored, the same 3.50 must come back from the map tied to the 20 % rate.
    session.articleDiscounts = withArticleDiscount({}, session.lines[0], 3.50);
    const TicketDiscount read = TicketDiscount::of(RoomTableState::fromMap("t", session.toMap()));
    EXPECT_EQ(read.amount, 3.50);
    EXPECT_EQ(read.onArticles, (QList<ArticleDiscount>{{.vatRate = 20, .amount = 3.50}}));
}
