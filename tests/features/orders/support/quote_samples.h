/*
 * Supplies ready-made orders, drafts, quotes and a restaurant profile for quote tests. The values
 * are fixed, so expected texts and totals can be written out by hand. A sample quote embeds an
 * order made by the same helper that tests can call directly, and callers may change the returned
 * copies freely.
 */
#pragma once

#include "features/orders/domain/quote_document.h"
#include "features/orders/domain/quote_draft.h"
#include "features/orders/domain/room_table_state.h"
#include "features/restaurant/domain/restaurant_profile.h"

#include <QDateTime>

namespace customerstest {

// An open dine-in session with `lines` lines of 12.50 x 2, nothing sent to production.
inline orders::RoomTableState quotableOrder(const QString &id = QStringLiteral("table_7"), int lines = 1)
{
    // Ids count from 0 and names from 1: with `lines` = 3 the last line is line_2, named "Menu
    // banquet 3". Each line is worth 25.00, and 0 gives an open table without lines.
    orders::RoomTableState order;
    order.id = id;
    order.label = QStringLiteral("Table 7");
    order.displayNumber = 7;
    order.isOpen = true;
    order.openedAt = QDateTime(QDate(2025, 1, 31), QTime(12, 0), Qt::LocalTime);
    for (int i = 0; i < lines; ++i) {
        orders::RoomOrderLine line;
        line.id = QStringLiteral("line_%1").arg(i);
        line.itemId = QStringLiteral("item_%1").arg(i);
        line.name = QStringLiteral("Menu banquet %1").arg(i + 1);
        line.quantity = 2;
        line.unitPrice = 12.5;
        line.printerRoles = {QStringLiteral("cuisine")};
        order.lines.append(line);
    }
    return order;
}

// A draft for the given customer, the phone kept exactly as passed. The event label and the
// conditions carry outer spaces, so code that trims them gives a different text from the one
// stored here.
inline orders::QuoteDraft draftFor(const QString &phone, const QString &name = QStringLiteral("Mme Dupont"))
{
    orders::QuoteDraft draft;
    draft.customer.name = name;
    draft.customer.phone = phone;
    draft.validUntil = QDateTime(QDate(2025, 3, 2), QTime(0, 0), Qt::LocalTime);
    draft.eventLabel = QStringLiteral("  Mariage  ");
    draft.depositAmount = 100;
    draft.conditions = QStringLiteral(" Acompte a la commande ");
    return draft;
}

// Quote DEV-20250131-4521-0012 of 31/01/2025, valid until 02/03/2025, over `lines` lines.
inline orders::QuoteDocument sampleQuote(int lines = 3)
{
    orders::QuoteDocument quote;
    quote.id = QStringLiteral("q1");
    // The number is a literal and is not derived from issuedAt, so a change of the issue day has
    // to be made in both.
    quote.quoteNumber = QStringLiteral("DEV-20250131-4521-0012");
    // The table's id becomes t1, but its label and display number remain those of table 7.
    quote.sourceTable = quotableOrder(QStringLiteral("t1"), lines);
    quote.customer.name = QStringLiteral("Mme Dupont");
    quote.customer.phone = QStringLiteral("06 12 34 45 21");
    quote.issuedAt = QDateTime(QDate(2025, 1, 31), QTime(10, 0));
    quote.validUntil = QDateTime(QDate(2025, 3, 2), QTime(0, 0));
    // Set independently of the lines: three lines come to 75.00, yet the total stays 1234.50. A
    // test must not expect the two to agree.
    quote.totalTtc = 1234.5;
    quote.depositAmount = 300;
    return quote;
}

// A restaurant with a trade name, a legal name, an address and bank details.
inline restaurant::RestaurantProfile sampleProfile()
{
    restaurant::RestaurantProfile profile;
    profile.tradeName = QStringLiteral("Le Comptoir Bleu");
    profile.legalName = QStringLiteral("SAS Comptoir");
    profile.addressLine1 = QStringLiteral("12 rue des Halles");
    profile.postalCode = QStringLiteral("69002");
    profile.city = QStringLiteral("Lyon");
    profile.iban = QStringLiteral("FR76 3000 6000 0112 3456 7890 189");
    return profile;
}

} // namespace customerstest
