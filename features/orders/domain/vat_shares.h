#pragma once

#include "features/orders/domain/article_discount.h"
#include "features/orders/domain/room_order_line.h"

#include <QList>
#include <QtGlobal>

namespace orders {

struct RoomTableState;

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

// A session's discount as the VAT sees it: the amount taken off the ticket, and what of it
// was given on chosen articles, by their rate.
struct TicketDiscount {
    double amount = 0.0;
    QList<ArticleDiscount> onArticles{};

    // The effective discount of the session and its parts on articles.
    static TicketDiscount of(const RoomTableState &session);
};

// The rate that applies to a line: takeaway or on site by its sale mode.
double lineVatRate(const RoomOrderLine &line);

// The VAT of what the customer pays, by rate, in the order in which each rate first appears.
// A part given on articles lowers its own rate (never below nothing); the rest of the
// discount is spread over what the rates still hold, in proportion, in whole cents, the
// leftover cents going to the largest remainders, so that the parts add up to the lines'
// total less the discount. A rate of 0 takes its share of the discount and has no entry;
// so has a rate whose lines come to nothing or less.
QList<VatShare> vatSharesAfterDiscount(const QList<RoomOrderLine> &lines, const TicketDiscount &discount);

} // namespace orders
