/*
 * Turns an order session into the lines of a printable ticket. buildOrderTicket works from top to
 * bottom: header, context block, articles with their details, then totals, payments and the
 * takeaway footer, with the layout deciding what shows and in which size. A TicketBuilder collects
 * the lines, and the texts it is given pass through line(), which normalises them for the printer.
 * The helpers for details and kitchen groups are static, and the formatter's only state is its
 * clock. Sums, discounts and VAT come from the order types; here they are only formatted and
 * placed.
 */
#include "room_ticket_formatter.h"

#include "features/printing/application/kitchen_modification_group.h"
#include "features/printing/application/thermal_printer_codec.h"

#include "features/orders/domain/room_order_line_display.h"
#include "core/format/optional_text.h"
#include "features/orders/domain/vat_shares.h"

#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace printing {

namespace {

using orders::RoomOrderLine;
using orders::RoomTableState;
using C = TicketLayoutComponent;

// Two decimals with a point, whatever the system locale: 12.5 gives "12.50".
QString amount(double value)
{
    return QString::number(value, 'f', 2);
}

// The currency is spelled out because the ticket repertoire has no euro sign.
QString euros(double value)
{
    return amount(value) + QStringLiteral(" EUR");
}

// A count of 1 or less adds nothing, so a single supplement reads "SUPP. BACON" and a double one
// "SUPP. 2 - BACON".
QString countPart(int count)
{
    return count >= 2 ? QString::number(count) + QStringLiteral(" - ") : QString();
}

using core::trimmedOrEmpty;

// Whole rates lose their decimals and the others keep one, after a comma: 20.0 gives "20 %" and
// 5.5 gives "5,5 %".
QString vatRateText(double rate)
{
    if (rate == std::floor(rate))
        return QString::number(qint64(rate)) + QStringLiteral(" %");
    return QString::number(rate, 'f', 1).replace(u'.', u',') + QStringLiteral(" %");
}

// Appends lines in one layout's sizes; the caller decides visibility.
class TicketBuilder {
public:
    explicit TicketBuilder(const PrinterTicketLayoutConfig &layout) : m_layout(layout) {}

    bool visible(C component) const { return m_layout.isVisible(component); }
    TicketTextScale sizeFor(C component) const { return m_layout.sizeFor(component); }
    void add(const QString &text, C sizeOf, RoomTicketAlign align = RoomTicketAlign::left)
    {
        lines.append(RoomTicketFormatter::line(text, align, m_layout.sizeFor(sizeOf)));
    }
    void blank() { lines.append(RoomTicketLine::blank()); }
    void rule() { lines.append(RoomTicketFormatter::ruleLine()); }

    QList<RoomTicketLine> lines;

private:
    // Held by reference, so the layout must outlive the builder; buildOrderTicket ensures this by
    // keeping its builder local.
    const PrinterTicketLayoutConfig &m_layout;
};

// Two visibility switches act here. contextInfo governs the label, opening time, note, customer,
// covers and print date; deliveryHighlight governs the two delivery lines alone, which can
// therefore print while the rest is hidden.
void addContextBlock(TicketBuilder &ticket, const RoomTableState &state, const QString &contextLabel,
                     const QString &printTime, bool includeHeaderLabel)
{
    // The length on entry is kept so that the closing rule is drawn only when this block has added
    // something.
    const qsizetype before = ticket.lines.size();
    const bool context = ticket.visible(C::contextInfo);
    if (context && includeHeaderLabel)
        ticket.add(contextLabel, C::contextInfo);
    if (context && state.openedAt)
        ticket.add(QStringLiteral("Ouverture : ") + state.openedAt->toString(QStringLiteral("HH:mm")), C::contextInfo);
    if (context) {
        const std::pair<QString, QString> texts[] = {
            {QStringLiteral("Note table : "), trimmedOrEmpty(state.tableNote)},
            {QStringLiteral("Client : "), trimmedOrEmpty(state.customerName)},
            {QStringLiteral("Telephone : "), trimmedOrEmpty(state.customerPhone)},
        };
        for (const auto &[prefix, value] : texts) {
            if (!value.isEmpty())
                ticket.add(prefix + value, C::contextInfo);
        }
    }
    if (ticket.visible(C::deliveryHighlight)) {
        if (const auto date = state.deliveryDateLabel())
            ticket.add(QStringLiteral("Date livraison : ") + *date, C::deliveryHighlight);
        if (const auto time = state.deliveryTimeLabel())
            ticket.add(QStringLiteral("Heure livraison : ") + *time, C::deliveryHighlight);
    }
    if (context) {
        // A takeaway order has no covers, nor has a table whose covers were never given.
        if (state.sessionKind != orders::OrderSessionKind::takeaway && state.covers > 0)
            ticket.add(QStringLiteral("Couverts : ") + QString::number(state.covers), C::contextInfo);
        ticket.add(QStringLiteral("Date : ") + printTime, C::contextInfo);
    }
    if (ticket.lines.size() > before)
        ticket.rule();
}

// "LABEL : 12.50 EUR" on one line when it holds on the paper at the component's size;
// otherwise the label, then the amount on a line of its own (as the articles print theirs),
// so that a cut never parts an amount from its currency.
void addAmountLine(TicketBuilder &ticket, const QString &label, const QString &amount, C component,
                   PrinterPaperWidth paper)
{
    const QString oneLine = label + QStringLiteral(" : ") + amount;
    // Measured on the normalised text, since normalising can lengthen it ("œ" becomes "OE"), and
    // against the capacity at this component's size, since that is the size it prints in.
    if (RoomTicketFormatter::line(oneLine).text.size() <= paper.charsPerLine(ticket.sizeFor(component))) {
        ticket.add(oneLine, component);
        return;
    }
    ticket.add(label, component);
    ticket.add(amount, component);
}

void addDiscount(TicketBuilder &ticket, const RoomTableState &state, PrinterPaperWidth paper)
{
    const QString trimmed = trimmedOrEmpty(state.discountLabel);
    // The percent sign must be spelled out before the text reaches add(), where normalising would
    // turn it into a space: "Remise 10%" prints as "REMISE 10 POUR CENT" instead of a bare "REMISE
    // 10". A label that is empty or only spaces falls back to "REMISE".
    const QString label = trimmed.isEmpty() ? QStringLiteral("REMISE") : RoomTicketFormatter::withPercentSpelled(trimmed);
    addAmountLine(ticket, label, QStringLiteral("-") + euros(state.effectiveDiscountAmount()), C::itemDetail, paper);
}

void addPayments(TicketBuilder &ticket, const RoomTableState &state)
{
    ticket.blank();
    int number = 0;
    for (const auto &payment : state.payments) {
        // Payments on account are counted too, so a card payment that follows one on account is
        // labelled "Paiement 2", not "Paiement 1".
        ++number;
        const QString name = payment.methodKey.trimmed().toLower() == u"account"
                                 ? QStringLiteral("Sur compte client")
                                 : QStringLiteral("Paiement ") + QString::number(number);
        ticket.add(name + QStringLiteral(" : ") + euros(payment.sanitizedAmount()) + QStringLiteral(" - ") +
                       payment.methodLabel,
                   C::itemDetail);
    }
    ticket.add(QStringLiteral("Mode final : ") + state.accountingSettlementLabel(), C::itemDetail);
    ticket.add(QStringLiteral("Total couvert : ") + euros(state.paidTotal()), C::itemDetail);
    if (state.hasCustomerAccountCharge()) {
        ticket.add(QStringLiteral("Encaisse reel : ") + euros(state.actualCollectedTotal()), C::itemDetail);
        ticket.add(QStringLiteral("Mis sur compte : ") + euros(state.accountChargeTotal()), C::itemDetail);
    }
    // The threshold keeps the tiny remainder that sums of doubles can leave from printing as "0.00
    // EUR" still to pay; the tip below is tested the same way.
    if (state.remainingTotal() > 0.0001)
        ticket.add(QStringLiteral("Reste a payer : ") + euros(state.remainingTotal()), C::itemDetail);
    if (state.tipTotal() > 0.0001)
        ticket.add(QStringLiteral("Pourboire : ") + euros(state.tipTotal()), C::itemDetail);
}

} // namespace

// m_clock is never left null, so now() can dereference it without a test.
RoomTicketFormatter::RoomTicketFormatter(std::shared_ptr<const core::Clock> clock)
    : m_clock(clock ? std::move(clock) : std::make_shared<core::SystemClock>())
{
}

// Normalising twice does no harm: the result holds only repertoire characters, which a second pass
// leaves as they are. The detail lines rely on this, since buildDetailLines has already normalised
// them.
RoomTicketLine RoomTicketFormatter::line(const QString &text, RoomTicketAlign align, TicketTextScale size)
{
    return {ThermalPrinterCodec::normalize(text), align, size};
}

// Rewrites each number that is followed by a percent sign and copies the text between matches
// unchanged; a percent sign with no number before it stays. "Remise 12,50 %" is read as 12.5,
// formatted as "12.50", trimmed to "12.5" and written "Remise 12,5 POUR CENT".
QString RoomTicketFormatter::withPercentSpelled(const QString &text)
{
    static const QRegularExpression rate(QStringLiteral("(\\d+(?:[.,]\\d+)?)\\s*%"));
    QString out;
    qsizetype from = 0;
    for (auto it = rate.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        QString number = match.captured(1);
        number.replace(u',', u'.');
        const double value = number.toDouble();
        QString written = QString::number(value, 'f', 2);
        // The two forced decimals guarantee a point, and the trimming of zeros stops there:
        // "100.00" becomes "100." and then "100", never "1".
        while (written.endsWith(u'0'))
            written.chop(1);
        if (written.endsWith(u'.'))
            written.chop(1);
        out += text.mid(from, match.capturedStart() - from) + written.replace(u'.', u',') + QStringLiteral(" POUR CENT");
        from = match.capturedEnd();
    }
    return out + text.mid(from);
}

RoomTicketLine RoomTicketFormatter::ruleLine()
{
    return {QString(30, u'-'), RoomTicketAlign::left, TicketTextScale::normal};
}

QString RoomTicketFormatter::buildCategoryLabel(const QString &text)
{
    return ThermalPrinterCodec::normalize(text);
}

// Returns the name as stored, not normalised; buildOrderTicket gets it normalised by passing the
// result to add().
QString RoomTicketFormatter::buildPrimaryLine(const RoomOrderLine &line, const QString &separator)
{
    if (separator == u".")
        return QString::number(line.quantity) + QStringLiteral(". ") + line.mergedDisplayName();
    return QString::number(line.quantity) + u' ' + separator + u' ' + line.mergedDisplayName();
}

RoomTicketDocument RoomTicketFormatter::buildOrderTicket(const PrinterTicketLayoutConfig &layout,
                                                         const QList<RoomOrderLine> &lines,
                                                         const RoomTableState &state, const QString &contextLabel,
                                                         const QString &subtitle,
                                                         const OrderTicketOptions &options) const
{
    // The articles print merged, while the VAT breakdown further down is computed from the
    // original lines.
    const auto merged = orders::groupRoomOrderLinesForDisplay(lines);
    const QDateTime printedAt = now();
    const QString printTime = printedAt.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    const QDateTime footerMoment = state.deliveryAt.value_or(printedAt);
    const bool takeaway = state.sessionKind == orders::OrderSessionKind::takeaway;
    // A table session labelled "12" becomes "Table : 12", while "Table 12" stays as it is and a
    // takeaway label is never prefixed. The test is case-sensitive and includes the space.
    const QString label = !takeaway && !contextLabel.startsWith(QStringLiteral("Table "))
                              ? QStringLiteral("Table : ") + contextLabel
                              : contextLabel;

    TicketBuilder ticket(layout);
    if (ticket.visible(C::primaryHeader)) {
        ticket.add(options.primaryHeader.value_or(QStringLiteral("Orvanel")), C::primaryHeader, RoomTicketAlign::center);
        // These lines follow the visibility of the primary header but print in the size of
        // contextInfo, so hiding contextInfo does not hide them.
        for (const QString &detail : options.headerDetails)
            ticket.add(detail, C::contextInfo, RoomTicketAlign::center);
    }
    if (ticket.visible(C::subtitle))
        ticket.add(subtitle, C::subtitle, RoomTicketAlign::center);
    if (!ticket.lines.isEmpty())
        ticket.blank();

    addContextBlock(ticket, state, label, printTime, options.includeHeaderLabel);

    // The caller and the layout must both agree. This one flag governs the article amounts, VAT,
    // discount, totals and payments, so none of them prints without the others being allowed.
    const bool showTotals = options.includeTotal && ticket.visible(C::total);
    for (const auto &line : merged) {
        if (ticket.visible(C::itemTitle))
            ticket.add(buildPrimaryLine(line), C::itemTitle);
        if (ticket.visible(C::itemDetail)) {
            for (const auto &detail : buildDetailLines(line, options.includeConstituents))
                ticket.add(detail, C::itemDetail);
        }
        if (showTotals)
            ticket.add(euros(line.total()), C::total);
        ticket.blank();
    }

    if (showTotals) {
        ticket.rule();
        if (options.includeVatBreakdown) {
            const auto vat = buildVatBreakdown(lines, orders::TicketDiscount::of(state));
            for (const auto &text : vat)
                ticket.add(text, C::itemDetail);
            if (!vat.isEmpty())
                ticket.blank();
        }
        if (state.hasDiscount())
            addDiscount(ticket, state, options.paperWidth);
        // Shown only when it differs from the payable total, so that the same amount is not
        // printed twice under two names.
        if (state.total() != state.payableTotal())
            addAmountLine(ticket, QStringLiteral("TOTAL INITIAL"), euros(state.total()), C::itemDetail, options.paperWidth);
        addAmountLine(ticket, QStringLiteral("TOTAL"), euros(state.payableTotal()), C::total, options.paperWidth);
        if (!state.payments.isEmpty())
            addPayments(ticket, state);
    }

    // A takeaway order without a delivery time gets no footer at all, rather than the time of
    // printing, which could be mistaken for the time of collection.
    if (takeaway && options.includeTakeawayFooterDateTime && state.deliveryAt && ticket.visible(C::footerDateTime)) {
        ticket.blank();
        ticket.add(footerMoment.toString(QStringLiteral("dd/MM/yyyy")), C::footerDateTime, RoomTicketAlign::center);
        ticket.add(footerMoment.toString(QStringLiteral("HH:mm")), C::footerDateTime, RoomTicketAlign::center);
    }
    return {ticket.lines};
}

// The order of the list is the order on paper: constituents, supplements, removals, then the note.
// A supplement removal line goes through the same grouping as an ordinary one and differs only in
// its prefix.
QStringList RoomTicketFormatter::buildDetailLines(const RoomOrderLine &line, bool includeConstituents)
{
    QStringList details;
    if (includeConstituents) {
        for (const auto &constituent : line.constituents)
            details.append(QStringLiteral("AVEC ") + constituent.name);
    }
    const QString supplementPrefix = line.lineType == orders::RoomOrderLineType::supplementRemoval
                                         ? QStringLiteral("ANNUL SUPP.")
                                         : QStringLiteral("SUPP.");
    for (const auto &group : line.groupedOptionalSupplements())
        details.append(supplementPrefix + u' ' + countPart(group.count) + group.label);
    const auto adjustments = line.groupedIngredientAdjustments();
    // Ingredient adjustments can name a replacement, as in "SANS 2 - FRITES AVEC SALADE". When
    // there are some, they take the place of the removed constituents, which are read only when
    // there are none, so the two lists never print together.
    if (!adjustments.isEmpty()) {
        for (const auto &group : adjustments) {
            QString text = QStringLiteral("SANS ") + countPart(group.count) + group.removedLabel;
            if (group.replacementLabel)
                text += QStringLiteral(" AVEC ") + *group.replacementLabel;
            details.append(text);
        }
    } else {
        for (const auto &group : line.groupedRemovedConstituents())
            details.append(QStringLiteral("SANS ") + countPart(group.count) + group.label);
    }
    const QString note = trimmedOrEmpty(line.note);
    if (!note.isEmpty())
        details.append(QStringLiteral("NOTE : ") + note);
    // Normalised in one pass at the end, so that every kind of detail is covered and the kitchen
    // grouping receives upper-case text without accents.
    for (auto &detail : details)
        detail = ThermalPrinterCodec::normalize(detail);
    return details;
}

// Splits the details in two. Those without a modification group come first in their own order,
// indented by three spaces; the others are gathered by key under a title, the groups sorted by
// their order value and the items indented by six. The flag is true on titles only.
QList<KitchenDetailLine> RoomTicketFormatter::buildKitchenDetailLines(const RoomOrderLine &line,
                                                                     bool includeConstituents)
{
    struct Group {
        KitchenModificationGroup first;
        QStringList items;
    };
    QStringList plain;
    QList<Group> groups;
    for (const auto &text : buildDetailLines(line, includeConstituents)) {
        const auto group = extractKitchenModificationGroup(text);
        if (!group) {
            plain.append(text);
            continue;
        }
        // Groups are matched by key alone; the title and the order value are those of the first
        // detail that opened the group.
        auto it = std::find_if(groups.begin(), groups.end(), [&](const Group &g) { return g.first.key == group->key; });
        if (it == groups.end()) {
            groups.append({*group, {}});
            // append() can move the list's storage and invalidate iterators, so the new group is
            // looked up again from the end.
            it = std::prev(groups.end());
        }
        it->items.append(group->item);
    }

    const QString indent(3, u' ');
    QList<KitchenDetailLine> lines;
    for (const auto &text : plain)
        lines.append({indent + text, false});
    // Equal orders keep their first appearance.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const Group &a, const Group &b) { return a.first.order < b.first.order; });
    for (const auto &group : groups) {
        lines.append({indent + group.first.title, true});
        for (const auto &item : group.items)
            lines.append({indent + indent + item, false});
    }
    return lines;
}

// With rates 20 and 5.5, the line for 5.5 comes first. Without any share the list is empty, and
// buildOrderTicket then leaves out the blank line that would follow it.
QStringList RoomTicketFormatter::buildVatBreakdown(const QList<RoomOrderLine> &lines,
                                                   const orders::TicketDiscount &discount)
{
    QList<orders::VatShare> shares = orders::vatSharesAfterDiscount(lines, discount);
    std::stable_sort(shares.begin(), shares.end(),
                     [](const orders::VatShare &a, const orders::VatShare &b) { return a.rate < b.rate; });
    QStringList texts;
    for (const auto &share : shares)
        texts.append(QStringLiteral("TVA ") + vatRateText(share.rate) + QStringLiteral(" : ") + euros(share.vat()));
    return texts;
}

} // namespace printing
