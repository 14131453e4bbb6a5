#pragma once

#include "features/orders/domain/quote_document.h"
#include "features/orders/domain/vat_shares.h"
#include "features/restaurant/domain/restaurant_profile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orders {

// Every text of a quote's PDF, section by section, before any layout.
struct QuotePdfContent {
    struct Box {
        QString title{};
        QStringList lines{};
    };
    struct TableRow {
        QString designation{};
        QString quantity{};
        QString unitPrice{};
        QString vatRate{};
        QString total{};
    };
    struct TotalRow {
        QString label{};
        QString value{};
        bool bold = false;
    };
    struct VatGroup {
        double rate = 0.0;
        double amount = 0.0;
    };

    QString restaurantName{};
    // "Restaurant - Traiteur", the address lines, then the legal lines.
    QStringList identityLines{};
    QString quoteNumber{};
    QString issuedLine{};
    QString validLine{};
    Box client{};
    Box service{};
    QList<TableRow> rows{};
    // With a discount: the lines' total, then the discount, above the VAT rows.
    QList<TotalRow> discountRows{};
    QList<TotalRow> vatRows{};
    QList<TotalRow> totalRows{};
    std::optional<Box> paymentTerms{};
    Box conditions{};
    std::optional<Box> bankDetails{};

    static QuotePdfContent build(const orders::QuoteDocument &quote, const restaurant::RestaurantProfile &profile);

    // The VAT of what the customer pays (the order's discount spread over the rates), in whole
    // cents, rates in the order they first appear.
    static QList<VatGroup> groupVat(const QList<orders::RoomOrderLine> &lines, const orders::TicketDiscount &discount);

private:
    static QString defaultConditions(const restaurant::RestaurantProfile &profile);
    static bool shouldShowBankDetails(const restaurant::RestaurantProfile &profile);
    static QString bankAccountHolder(const restaurant::RestaurantProfile &profile);
    static Box clientBox(const orders::QuoteCustomerInfo &customer);
    static Box serviceBox(const orders::QuoteDocument &quote);
    static QStringList identityOf(const restaurant::RestaurantProfile &profile);
    static void addTotals(QuotePdfContent &content, const orders::QuoteDocument &quote, const QList<VatGroup> &vat);
};

} // namespace orders
