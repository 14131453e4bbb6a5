#include "vat_shares.h"

#include "features/orders/domain/money.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace orders {

namespace {

qint64 cents(double euros)
{
    return std::isfinite(euros) ? qint64(std::llround(euros * 100.0)) : 0;
}

struct RateGroup {
    double rate = 0.0;
    qint64 grossCents = 0;
    qint64 discountCents = 0;
    qint64 remainder = 0; // of the proportional share, in units of 1/total
};

} // namespace

double lineVatRate(const RoomOrderLine &line)
{
    return line.saleMode == RoomOrderSaleMode::takeaway ? line.vatTakeaway : line.vatOnSite;
}

QList<VatShare> vatSharesAfterDiscount(const QList<RoomOrderLine> &lines, double discount)
{
    QList<RateGroup> groups;
    for (const RoomOrderLine &line : lines) {
        const double rate = std::isfinite(lineVatRate(line)) ? std::max(lineVatRate(line), 0.0) : 0.0;
        auto group = std::find_if(groups.begin(), groups.end(), [rate](const RateGroup &g) { return g.rate == rate; });
        if (group == groups.end())
            groups.append({.rate = rate, .grossCents = cents(line.total())});
        else
            group->grossCents += cents(line.total());
    }

    const qint64 total = std::accumulate(groups.cbegin(), groups.cend(), qint64(0), [](qint64 sum, const RateGroup &g) {
        return sum + std::max(g.grossCents, qint64(0));
    });
    const qint64 discountCents = std::clamp(cents(sanitizedAmount(discount)), qint64(0), total);
    qint64 spread = 0;
    for (RateGroup &group : groups) {
        if (group.grossCents <= 0 || total == 0)
            continue;
        const qint64 product = discountCents * group.grossCents;
        group.discountCents = product / total;
        group.remainder = product % total;
        spread += group.discountCents;
    }
    QList<RateGroup *> byRemainder;
    for (RateGroup &group : groups)
        if (group.grossCents > 0)
            byRemainder.append(&group);
    std::stable_sort(byRemainder.begin(), byRemainder.end(),
                     [](const RateGroup *a, const RateGroup *b) { return a->remainder > b->remainder; });
    for (qint64 left = discountCents - spread, i = 0; left > 0 && !byRemainder.isEmpty(); --left, ++i)
        ++byRemainder[i % byRemainder.size()]->discountCents;

    QList<VatShare> shares;
    for (const RateGroup &group : groups) {
        const qint64 included = group.grossCents - group.discountCents;
        if (group.rate <= kMoneyTolerance || included <= 0)
            continue;
        const double vat = double(included) * group.rate / (100.0 + group.rate);
        shares.append({.rate = group.rate, .includedCents = included, .vatCents = qint64(std::llround(vat))});
    }
    return shares;
}

} // namespace orders
