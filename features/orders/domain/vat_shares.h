#pragma once

#include "features/orders/domain/room_order_line.h"

#include <QList>
#include <QtGlobal>

namespace orders {

// What one VAT rate holds of what the customer pays, in cents: the part taxes included,
// and the VAT within it. The part without VAT is their difference, so the three always add up.
struct VatShare {
    double rate = 0.0;
    qint64 includedCents = 0;
    qint64 vatCents = 0;

    qint64 excludedCents() const { return includedCents - vatCents; }
    double included() const { return double(includedCents) / 100.0; }
    double vat() const { return double(vatCents) / 100.0; }
    double excluded() const { return double(excludedCents()) / 100.0; }
};

// The rate that applies to a line: takeaway or on site by its sale mode.
double lineVatRate(const RoomOrderLine &line);

// The VAT of what the customer pays, by rate, in the order in which each rate first appears.
// The discount is spread over the rates in proportion to their totals, in whole cents, the
// leftover cents going to the largest remainders, so that the parts add up to the lines'
// total less the discount. A rate of 0 takes its share of the discount and has no entry;
// so has a rate whose lines come to nothing or less.
QList<VatShare> vatSharesAfterDiscount(const QList<RoomOrderLine> &lines, double discount);

} // namespace orders
