#include "features/orders/domain/vat_shares.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace orders;

namespace {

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
        const QList<VatShare> shares = vatSharesAfterDiscount(c.lines, c.discount);
        ASSERT_EQ(shares.size(), c.expected.size());
        for (qsizetype i = 0; i < shares.size(); ++i) {
            EXPECT_DOUBLE_EQ(shares[i].rate, c.expected[i].rate);
            EXPECT_EQ(shares[i].includedCents, c.expected[i].included);
            EXPECT_EQ(shares[i].vatCents, c.expected[i].vat);
            EXPECT_EQ(shares[i].excludedCents() + shares[i].vatCents, shares[i].includedCents);
        }
    }
}

// Whatever the split, the rates' parts taxes included come to the total less the discount.
TEST(VatShares, PartsAlwaysComeToThePayableTotal)
{
    const double rates[] = {5.5, 10, 20};
    for (int seed = 1; seed <= 200; ++seed) {
        QList<RoomOrderLine> lines;
        qint64 gross = 0;
        for (int i = 0; i < 1 + seed % 7; ++i) {
            const qint64 cents = 101 + (seed * 7919 + i * 104729) % 4000;
            lines << line(double(cents) / 100.0, rates[(seed + i) % 3]);
            gross += cents;
        }
        const qint64 discount = (seed * 37) % (gross + 1);
        const auto shares = vatSharesAfterDiscount(lines, double(discount) / 100.0);
        const qint64 sum = std::accumulate(shares.cbegin(), shares.cend(), qint64(0),
                                           [](qint64 s, const VatShare &v) { return s + v.includedCents; });
        EXPECT_EQ(sum, gross - discount) << "seed " << seed;
    }
}
