/*
 * Splits what the customer pays by VAT rate once the discount is taken off. Lines are grouped by
 * rate, discounts on articles are placed on their own rates, the rest is spread over what the
 * rates still hold, and the VAT is then extracted from each remainder. Amounts are turned into
 * whole cents at the start so that the parts can add up exactly.
 */
#include "vat_shares.h"

#include "features/orders/domain/money.h"
#include "features/orders/domain/room_table_state.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace orders {

namespace {

qint64 cents(double euros)
{
    // A value that is not finite counts as 0, since llround has no meaningful result for it.
    return std::isfinite(euros) ? qint64(std::llround(euros * 100.0)) : 0;
}

double sanitizedRate(double rate)
{
    return std::isfinite(rate) ? std::max(rate, 0.0) : 0.0;
}

bool sameRate(double a, double b)
{
    return std::abs(a - b) < kMoneyTolerance;
}

// Running figures of one rate. grossCents may be negative when corrections outweigh products;
// discountCents ends up including articleCents.
struct RateGroup {
    double rate = 0.0;
    qint64 grossCents = 0;
    qint64 articleCents = 0;
    qint64 discountCents = 0;
};

// The amount cut in proportion to the weights (none negative), in whole units; the units
// left over go one each to the largest remainders, so the parts add up to the amount
// whenever the weights do not come to nothing.
QList<qint64> inProportion(qint64 amount, const QList<qint64> &weights)
{
    const qint64 total = std::accumulate(weights.cbegin(), weights.cend(), qint64(0));
    QList<qint64> parts(weights.size(), 0);
    if (total <= 0 || amount <= 0)
        return parts;
    QList<qint64> remainders(weights.size(), 0);
    qint64 placed = 0;
    for (qsizetype i = 0; i < weights.size(); ++i) {
        // Multiplying before dividing keeps the exact remainder. Cutting 10 by weights 5, 3 and 3
        // gives 4, 2 and 2 with remainders 6, 8 and 8; the 2 units left go to the last two, for 4,
        // 3 and 3.
        const qint64 product = amount * weights[i];
        parts[i] = product / total;
        remainders[i] = product % total;
        placed += parts[i];
    }
    QList<qsizetype> order;
    for (qsizetype i = 0; i < weights.size(); ++i)
        if (weights[i] > 0)
            order.append(i);
    // The stable sort gives equal remainders to the earlier rate, so the same lines in the same
    // order always give the same cents.
    std::stable_sort(order.begin(), order.end(), [&remainders](qsizetype a, qsizetype b) {
        return remainders[a] > remainders[b];
    });
    for (qint64 left = amount - placed, i = 0; left > 0 && !order.isEmpty(); --left, ++i)
        ++parts[order[i % order.size()]];
    return parts;
}

QList<RateGroup> groupByRate(const QList<RoomOrderLine> &lines)
{
    QList<RateGroup> groups;
    for (const RoomOrderLine &line : lines) {
        const double rate = sanitizedRate(lineVatRate(line));
        auto group = std::find_if(groups.begin(), groups.end(), [rate](const RateGroup &g) { return g.rate == rate; });
        if (group == groups.end())
            groups.append({.rate = rate, .grossCents = cents(line.total())});
        else
            group->grossCents += cents(line.total());
    }
    return groups;
}

// The parts on articles placed on their rates, each kept within what its rate holds and all
// within the discount; a part whose rate holds nothing is shared like the rest.
void placeArticleParts(QList<RateGroup> &groups, const QList<ArticleDiscount> &parts, qint64 discountCents)
{
    for (const ArticleDiscount &part : parts) {
        auto group = std::find_if(groups.begin(), groups.end(), [&part](const RateGroup &g) {
            // The first rate within the tolerance takes the part, whereas groupByRate compares
            // rates exactly.
            return sameRate(g.rate, sanitizedRate(part.vatRate));
        });
        if (group != groups.end() && group->grossCents > 0)
            group->articleCents = std::min(group->articleCents + cents(sanitizedAmount(part.amount)), group->grossCents);
    }
    QList<qint64> wanted;
    for (const RateGroup &group : groups)
        wanted.append(group.articleCents);
    const qint64 sum = std::accumulate(wanted.cbegin(), wanted.cend(), qint64(0));
    if (sum <= discountCents)
        return;
    // When the parts exceed the discount they are scaled down: two parts of 400 under a discount
    // of 500 become 250 each.
    const QList<qint64> kept = inProportion(discountCents, wanted);
    for (qsizetype i = 0; i < groups.size(); ++i)
        groups[i].articleCents = kept[i];
}

} // namespace

TicketDiscount TicketDiscount::of(const RoomTableState &session)
{
    return {.amount = session.effectiveDiscountAmount(), .onArticles = session.articleDiscounts};
}

double lineVatRate(const RoomOrderLine &line)
{
    return line.saleMode == RoomOrderSaleMode::takeaway ? line.vatTakeaway : line.vatOnSite;
}

QList<VatShare> vatSharesAfterDiscount(const QList<RoomOrderLine> &lines, const TicketDiscount &discount)
{
    QList<RateGroup> groups = groupByRate(lines);
    // A rate with a negative sum counts as 0, as it cannot absorb any discount.
    const qint64 total = std::accumulate(groups.cbegin(), groups.cend(), qint64(0), [](qint64 sum, const RateGroup &g) {
        return sum + std::max(g.grossCents, qint64(0));
    });
    const qint64 discountCents = std::clamp(cents(sanitizedAmount(discount.amount)), qint64(0), total);
    placeArticleParts(groups, discount.onArticles, discountCents);

    qint64 onArticles = 0;
    QList<qint64> left;
    for (const RateGroup &group : groups) {
        onArticles += group.articleCents;
        left.append(std::max(group.grossCents - group.articleCents, qint64(0)));
    }
    // The article parts never exceed the discount, so the amount to share is not negative. With
    // 1100 at 10%, 1200 at 20% and a discount of 300, of which 100 is on articles at 20%, both
    // rates still hold 1100 and take 100 each of the remaining 200.
    const QList<qint64> shared = inProportion(discountCents - onArticles, left);
    for (qsizetype i = 0; i < groups.size(); ++i)
        groups[i].discountCents = groups[i].articleCents + shared[i];

    QList<VatShare> shares;
    for (const RateGroup &group : groups) {
        const qint64 included = group.grossCents - group.discountCents;
        // Skipped only now, after a zero rate has taken its share of the discount; leaving it out
        // earlier would push that share onto the other rates.
        if (group.rate <= kMoneyTolerance || included <= 0)
            continue;
        // The prices include tax, so the VAT is rate / (100 + rate) of them: 1000 cents at 20%
        // hold 166.67, rounded to 167.
        const double vat = double(included) * group.rate / (100.0 + group.rate);
        shares.append({.rate = group.rate, .includedCents = included, .vatCents = qint64(std::llround(vat))});
    }
    return shares;
}

} // namespace orders
