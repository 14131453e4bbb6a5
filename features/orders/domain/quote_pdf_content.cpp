/*
 * Turns a quote and the restaurant's profile into the texts of the quote PDF, already formatted
 * and in reading order. build() drives the rest: heading and identity, the client and service
 * boxes, the line rows, discount and totals, then the optional payment and bank boxes around the
 * conditions. Line rows, subtotal and VAT come from one filtered list of lines, while the total is
 * the one stored in the quote. Blank values are mostly dropped rather than printed as empty
 * labels.
 */
#include "quote_pdf_content.h"

#include "features/orders/domain/money.h"
#include "features/orders/domain/quote_pdf_text.h"
#include "features/orders/domain/vat_shares.h"
#include "features/restaurant/domain/restaurant_display_name.h"

#include <algorithm>

namespace orders {

using orders::QuoteDocument;
using restaurant::RestaurantProfile;

namespace {

const QString kDateFormat = QStringLiteral("dd/MM/yyyy");

// An invalid date formats as an empty text, so its label then stands alone.
QString dateText(const QDateTime &at)
{
    return at.toString(kDateFormat);
}

// "prefix + value" when the trimmed value is not blank.
void addLabelled(QStringList &lines, const QString &prefix, const QString &value)
{
    const QString trimmed = value.trimmed();
    if (!trimmed.isEmpty())
        lines << prefix + trimmed;
}

QString firstNotBlank(std::initializer_list<QString> values, const QString &fallback)
{
    for (const QString &value : values)
        if (!value.trimmed().isEmpty())
            return value.trimmed();
    return fallback;
}

// Lines of quantity 0 are left out before anything is computed. The test is for zero, not for
// positive, so a negative quantity stays and counts in the sums.
QList<orders::RoomOrderLine> shownLines(const QuoteDocument &quote)
{
    QList<orders::RoomOrderLine> lines;
    for (const auto &line : quote.sourceTable.lines)
        if (line.quantity != 0)
            lines << line;
    return lines;
}

} // namespace

QList<QuotePdfContent::VatGroup> QuotePdfContent::groupVat(const QList<orders::RoomOrderLine> &lines,
                                                           const orders::TicketDiscount &discount)
{
    // Whole cents, so that the rows and the total without VAT add up to the total shown.
    QList<VatGroup> groups;
    // VAT is taken from the shares after the discount, so a discounted quote shows the tax on what
    // is actually charged.
    for (const auto &share : orders::vatSharesAfterDiscount(lines, discount))
        groups.append({share.rate, share.vat()});
    return groups;
}

QString QuotePdfContent::defaultConditions(const RestaurantProfile &profile)
{
    QStringList lines{QStringLiteral("Devis valable jusqu\u2019\u00e0 la date indiqu\u00e9e. Prix TTC.")};
    addLabelled(lines, QString(), profile.paymentTerms);
    addLabelled(lines, QString(), profile.invoiceLegalNotice);
    return lines.join(QLatin1Char('\n'));
}

bool QuotePdfContent::shouldShowBankDetails(const RestaurantProfile &profile)
{
    // One of the two is enough; the bank box then omits the line of the blank one.
    return !profile.iban.trimmed().isEmpty() || !profile.bic.trimmed().isEmpty();
}

QString QuotePdfContent::bankAccountHolder(const RestaurantProfile &profile)
{
    // The legal name comes first because it heads the list; trade name and plain name follow in
    // that order.
    return firstNotBlank({profile.legalName, profile.tradeName, profile.name}, QStringLiteral("Restaurant"));
}

QStringList QuotePdfContent::identityOf(const RestaurantProfile &profile)
{
    QStringList lines{QStringLiteral("Restaurant - Traiteur")};
    // addressLine1 replaces the older-style single address field when it is filled in; the two are
    // not printed together.
    addLabelled(lines, QString(), profile.addressLine1.trimmed().isEmpty() ? profile.address : profile.addressLine1);
    // With both parts blank the text is a lone space, which addLabelled trims and drops; with one
    // part missing, the same trim removes the stray space.
    addLabelled(lines, QString(), profile.postalCode.trimmed() + QLatin1Char(' ') + profile.city.trimmed());
    addLabelled(lines, QString(), profile.country);
    addLabelled(lines, QStringLiteral("Raison sociale: "), profile.legalName);
    addLabelled(lines, QStringLiteral("SIRET: "), profile.siret);
    addLabelled(lines, QStringLiteral("TVA: "), profile.vatNumber);
    addLabelled(lines, QStringLiteral("Tel: "), profile.phone);
    addLabelled(lines, QStringLiteral("Email: "), profile.email);
    return lines;
}

QuotePdfContent::Box QuotePdfContent::clientBox(const orders::QuoteCustomerInfo &customer)
{
    Box box{QStringLiteral("Client"), {}};
    addLabelled(box.lines, QString(), customer.name);
    addLabelled(box.lines, QStringLiteral("T\u00e9l. : "), customer.phone);
    addLabelled(box.lines, QStringLiteral("Email: "), customer.email);
    addLabelled(box.lines, QString(), customer.address);
    addLabelled(box.lines, QStringLiteral("SIRET/Fiscal: "), customer.taxId);
    addLabelled(box.lines, QStringLiteral("TVA: "), customer.vatNumber);
    // Name and phone alone decide this notice; the other fields do not count as identifying the
    // client.
    if (customer.name.trimmed().isEmpty() && customer.phone.trimmed().isEmpty())
        box.lines << QStringLiteral("Client non renseign\u00e9");
    return box;
}

QuotePdfContent::Box QuotePdfContent::serviceBox(const QuoteDocument &quote)
{
    const orders::RoomTableState &order = quote.sourceTable;
    Box box{QStringLiteral("Prestation"), {}};
    const QString kind = order.sessionKind == orders::OrderSessionKind::takeaway ? QStringLiteral("A emporter")
                                                                                   : QStringLiteral("Salle");
    // The event label heads the box when filled in; otherwise the kind of order takes its place,
    // so the first line is never blank.
    box.lines << firstNotBlank({quote.eventLabel}, kind);
    if (quote.eventDate)
        box.lines << QStringLiteral("Date \u00e9v\u00e9nement : ") + dateText(*quote.eventDate);
    if (order.covers > 0)
        box.lines << QString::number(order.covers) + QStringLiteral(" couverts");
    if (order.deliveryAt) {
        const QString when = order.deliveryDateLabel().value_or(QString()) + QLatin1Char(' ')
            + order.deliveryTimeLabel().value_or(QString());
        // Trimming removes the space left over when the time label is missing.
        box.lines << (QStringLiteral("Livraison: ") + when).trimmed();
    }
    if (order.hasTableNote())
        box.lines << QStringLiteral("Note: ") + order.tableNote.value_or(QString()).trimmed();
    return box;
}

void QuotePdfContent::addTotals(QuotePdfContent &content, const QuoteDocument &quote, const QList<VatGroup> &vat)
{
    double vatSum = 0;
    for (const VatGroup &group : vat) {
        vatSum += group.amount;
        content.vatRows.append({QStringLiteral("TVA ") + quoteVatRateText(group.rate), quoteAmountText(group.amount)});
    }
    const double total = quote.totalTtc;
    // Total HT is derived by subtraction so that it and the VAT rows add up to the total: 110 with
    // 10 of VAT gives 100. The upper bound is raised to at least 0 because std::clamp requires its
    // low bound not to exceed the high one, which a negative total would break.
    const double excludingVat = std::clamp(total - vatSum, 0.0, std::max(0.0, total));
    content.totalRows.append({QStringLiteral("Total HT"), quoteAmountText(excludingVat)});
    content.totalRows.append({QStringLiteral("Total TTC"), quoteAmountText(total), true});
    if (quote.depositAmount > 0) {
        // A deposit above the total leaves 0 to pay, not a negative amount: 150 asked on 100 gives
        // 0.
        const double remaining = std::clamp(total - quote.depositAmount, 0.0, std::max(0.0, total));
        content.totalRows.append({QStringLiteral("Acompte demande"), quoteAmountText(quote.depositAmount)});
        content.totalRows.append({QStringLiteral("Reste a regler"), quoteAmountText(remaining), true});
    }
}

QuotePdfContent QuotePdfContent::build(const QuoteDocument &quote, const RestaurantProfile &profile)
{
    QuotePdfContent content;
    content.restaurantName = restaurant::restaurantDisplayName(profile);
    content.identityLines = identityOf(profile);
    content.quoteNumber = quote.quoteNumber;
    content.issuedLine = QStringLiteral("Date: ") + dateText(quote.issuedAt);
    content.validLine = QStringLiteral("Valable jusqu\u2019au : ") + dateText(quote.validUntil);
    content.client = clientBox(quote.customer);
    content.service = serviceBox(quote);

    // Filtered once and passed on, so the printed rows, the subtotal and the VAT groups cover the
    // same lines.
    const QList<orders::RoomOrderLine> lines = shownLines(quote);
    for (const auto &line : lines) {
        // The unit price includes the supplements: 12 plus 1.50 of supplements shows as 13.50.
        content.rows.append({line.mergedDisplayName(), QString::number(line.quantity),
                             quoteAmountText(line.unitPrice + line.supplementsTotal()),
                             quoteVatRateText(orders::lineVatRate(line)), quoteAmountText(line.total())});
    }
    // A discount within the money tolerance counts as none, which avoids a discount row caused by
    // rounding residue. Otherwise lines of 60 and 40 with a discount of 10 give a subtotal of 100
    // and a row of -10.
    const double discount = quote.sourceTable.effectiveDiscountAmount();
    if (discount > orders::kMoneyTolerance) {
        double linesTotal = 0;
        for (const auto &line : lines)
            linesTotal += line.total();
        content.discountRows.append({QStringLiteral("Sous-total TTC"), quoteAmountText(linesTotal)});
        content.discountRows.append({QStringLiteral("Remise"), quoteAmountText(-discount)});
    }
    addTotals(content, quote, groupVat(lines, orders::TicketDiscount::of(quote.sourceTable)));

    // Same condition as the deposit rows in addTotals, so the terms box and those rows appear
    // together.
    if (quote.depositAmount > 0) {
        Box terms{QStringLiteral("Modalit\u00e9s de paiement"),
                  {QStringLiteral("Acompte \u00e0 la validation du devis : ") + quoteAmountText(quote.depositAmount),
                   QStringLiteral("La date est r\u00e9serv\u00e9e apr\u00e8s r\u00e9ception de l\u2019acompte."),
                   QStringLiteral("Solde \u00e0 r\u00e9gler au plus tard 7 jours avant l\u2019\u00e9v\u00e9nement.")}};
        addLabelled(terms.lines, QStringLiteral("R\u00e9f\u00e9rence \u00e9v\u00e9nement : "), quote.eventLabel);
        if (quote.eventDate)
            terms.lines << QStringLiteral("Date \u00e9v\u00e9nement : ") + dateText(*quote.eventDate);
        content.paymentTerms = terms;
    }
    // The quote's own conditions replace the default text entirely; the profile's payment terms
    // and legal notice are then not added.
    const QString conditions = quote.conditions.trimmed();
    content.conditions = {QStringLiteral("Conditions"), {conditions.isEmpty() ? defaultConditions(profile) : conditions}};
    if (shouldShowBankDetails(profile)) {
        Box bank{QStringLiteral("Coordonn\u00e9es bancaires"),
                 {QStringLiteral("Titulaire : ") + bankAccountHolder(profile)}};
        addLabelled(bank.lines, QStringLiteral("IBAN : "), profile.iban);
        addLabelled(bank.lines, QStringLiteral("BIC : "), profile.bic);
        // Repeats the quote number as the transfer reference, so a payment can be matched to its
        // quote.
        bank.lines << QStringLiteral("R\u00e9f\u00e9rence \u00e0 indiquer : ") + quote.quoteNumber;
        content.bankDetails = bank;
    }
    return content;
}

} // namespace orders
