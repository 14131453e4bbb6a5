/*
 * Turns an order session into the subject and plain text of a share message. The text grows as one
 * list of lines to which the helpers append in turn: title, context, order lines, VAT, discount,
 * totals, payments; the list is joined at the end. VAT, discount and payments are left out when
 * there is nothing to show. The service has no state of its own, so its provider can hand out a
 * shared const instance.
 */
#include "orders_share_service.h"

#include "features/orders/domain/money.h"
#include "features/orders/domain/room_table_state_labels.h"
#include "features/orders/domain/vat_shares.h"

#include <QStringList>

#include <cmath>

namespace payment {

using orders::RoomTableState;

namespace {

// QString::number ignores the locale, so the separator is a point everywhere but in the VAT rates:
// 12.5 gives "12.50".
QString money(double amount)
{
    return QString::number(amount, 'f', 2);
}

QString euros(double amount)
{
    return money(amount) + QStringLiteral(" EUR");
}

QString formatDateTime(const std::optional<QDateTime> &date)
{
    return date ? date->toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QString();
}

const QString kRule = QString(30, QLatin1Char('-'));

bool isTakeaway(const RoomTableState &session)
{
    return session.sessionKind == orders::OrderSessionKind::takeaway;
}

// Only a takeaway gets the customer's name added to its label; without a name it falls back to the
// label built on the opening time. hasCustomerName() has to come first, since customerName is
// dereferenced right after it.
QString titleOf(const RoomTableState &session, const std::optional<QString> &suffix)
{
    if (isTakeaway(session)) {
        if (orders::hasCustomerName(session))
            return orders::kitchenLabel(session, suffix) + QStringLiteral(" - ") + session.customerName->trimmed();
        return orders::openedAtLabelWithSuffix(session, suffix);
    }
    return orders::titleWithNoteAndSuffix(session, suffix);
}

// Type, covers and settlement are written for each session, the other lines only when their value
// is present. The tests also guard the dereferences of the phone and the note.
void appendContext(QStringList &out, const RoomTableState &session)
{
    out << (isTakeaway(session) ? QStringLiteral("Type : A emporter") : QStringLiteral("Type : Salle"));
    if (session.openedAt)
        out << QStringLiteral("Ouverture : ") + formatDateTime(session.openedAt);
    if (session.closedAt)
        out << QStringLiteral("Cloture : ") + formatDateTime(session.closedAt);
    if (session.deliveryAt)
        out << QStringLiteral("Livraison : ") + formatDateTime(session.deliveryAt);
    if (orders::hasCustomerPhone(session))
        out << QStringLiteral("Telephone : ") + session.customerPhone->trimmed();
    if (session.hasTableNote())
        out << QStringLiteral("Note : ") + session.tableNote->trimmed();
    out << QStringLiteral("Couverts : ") + QString::number(session.covers);
    out << QStringLiteral("Reglement : ") + session.accountingSettlementLabel();
}

// Under each article come its note, added supplements ("+"), removed constituents ("-") and last
// its total, all indented by two spaces so that they read as belonging to it.
void appendLines(QStringList &out, const RoomTableState &session)
{
    out << QString() << QStringLiteral("Lignes") << kRule;
    for (const auto &line : session.lines) {
        const bool cancellation = line.lineType == orders::RoomOrderLineType::productCancellation;
        // The sign is put in front as text: a cancellation with quantity 2 reads "-2 x" and the
        // name.
        out << (cancellation ? QStringLiteral("-") : QString()) + QString::number(line.quantity) +
                   QStringLiteral(" x ") + line.displayName();
        const QString note = line.note.value_or(QString()).trimmed();
        if (!note.isEmpty())
            out << QStringLiteral("  Note : ") + note;
        for (const auto &supplement : line.selectedSupplements)
            out << QStringLiteral("  + ") + supplement.displayNameWithPrefix();
        for (const auto &removed : line.removedConstituents)
            out << QStringLiteral("  - ") + removed.displayNameWithPrefix();
        out << QStringLiteral("  ") + euros(line.total());
    }
}

void appendPayments(QStringList &out, const RoomTableState &session)
{
    out << QString() << QStringLiteral("Paiements") << kRule;
    int index = 0;
    for (const auto &payment : session.payments) {
        // Counts account charges too, although they are not numbered in the text: card, account,
        // card gives "Paiement 1", "Sur compte client", "Paiement 3".
        ++index;
        const bool onAccount = payment.methodKey.trimmed().toLower() == QLatin1String("account");
        const QString name = onAccount ? QStringLiteral("Sur compte client") : QStringLiteral("Paiement %1").arg(index);
        // NaN is replaced before the amount is sanitized, so that it is printed as 0.00.
        const double amount = std::isnan(payment.amount) ? 0.0 : orders::sanitizedAmount(payment.amount);
        out << name + QStringLiteral(" : ") + euros(amount) + QStringLiteral(" - ") + payment.methodLabel;
    }
    out << QStringLiteral("Mode final : ") + session.accountingSettlementLabel();
    out << QStringLiteral("Total couvert : ") + euros(session.paidTotal());
    // The split between money collected and money put on account appears only when an account
    // charge exceeds the tolerance.
    if (session.accountChargeTotal() > orders::kMoneyTolerance) {
        out << QStringLiteral("Encaisse reel : ") + euros(session.actualCollectedTotal());
        out << QStringLiteral("Mis sur compte : ") + euros(session.accountChargeTotal());
    }
    // Comparing with the tolerance rather than zero keeps a rounding residue from being announced
    // as an amount still due.
    if (session.remainingTotal() > orders::kMoneyTolerance)
        out << QStringLiteral("Reste a payer : ") + euros(session.remainingTotal());
    if (session.tipTotal() > orders::kMoneyTolerance)
        out << QStringLiteral("Pourboire : ") + euros(session.tipTotal());
}

} // namespace

const state::Provider<std::shared_ptr<const OrdersShareService>> ordersShareServiceProvider(
    QStringLiteral("ordersShareServiceProvider"),
    [](state::Ref &) { return std::make_shared<const OrdersShareService>(); });

QString OrdersShareService::buildShareSubject(const RoomTableState &session) const
{
    return session.displayLabel() + QStringLiteral(" - ") + euros(session.payableTotal());
}

// The payments section comes last and only for a session that has payments, so an unpaid ticket
// ends on its total.
QString OrdersShareService::buildTicketShareText(const RoomTableState &session,
                                                 const std::optional<QString> &suffix) const
{
    QStringList out;
    out << titleOf(session, suffix) << QString();
    appendContext(out, session);
    appendLines(out, session);

    const auto vat = buildVatSummary(session);
    if (!vat.isEmpty()) {
        out << QString() << QStringLiteral("TVA") << kRule;
        // A QMap iterates in ascending key order, so 5.5 comes before 10 and 10 before 20.
        for (auto it = vat.cbegin(); it != vat.cend(); ++it)
            out << formatVatRate(it.key()) + QStringLiteral(" : ") + euros(it.value());
    }
    // The discount is shown as a deduction, for example "Remise : -5.00 EUR"; a missing or blank
    // label falls back to "Remise".
    if (session.effectiveDiscountAmount() > orders::kMoneyTolerance) {
        QString label = session.discountLabel.value_or(QString()).trimmed();
        if (label.isEmpty())
            label = QStringLiteral("Remise");
        out << QString() << label + QStringLiteral(" : -") + euros(session.effectiveDiscountAmount());
    }
    out << QString();
    // The initial total is added only when it differs from what is payable, so that a ticket
    // without a reduction shows a single figure.
    if (session.total() != session.payableTotal())
        out << QStringLiteral("Total initial : ") + euros(session.total());
    out << QStringLiteral("TOTAL : ") + euros(session.payableTotal());
    if (!session.payments.isEmpty())
        appendPayments(out, session);

    QString text = out.join(QLatin1Char('\n'));
    // Removes the white space left at the end, for instance after an empty method label. The
    // emptiness test must come first because back() may not be called on an empty string.
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

QString OrdersShareService::formatVatRate(double rate)
{
    // A whole rate loses its decimals, 20.0 giving "20"; others keep one, with a comma, 5.5 giving
    // "5,5".
    const QString number = rate == std::floor(rate) ? QString::number(qint64(rate))
                                                    : QString::number(rate, 'f', 1).replace(QLatin1Char('.'),
                                                                                            QLatin1Char(','));
    return QStringLiteral("TVA ") + number + QStringLiteral(" %");
}

QMap<double, double> OrdersShareService::buildVatSummary(const RoomTableState &session)
{
    QMap<double, double> summary;
    // Assigns rather than adds, so this relies on the shares holding each rate once.
    for (const auto &share : orders::vatSharesAfterDiscount(session.lines, orders::TicketDiscount::of(session)))
        summary[share.rate] = share.vat();
    return summary;
}

} // namespace payment
