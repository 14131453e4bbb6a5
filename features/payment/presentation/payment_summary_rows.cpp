/*
 * Turns a table session into the labelled amounts and the status chips shown beside the payment
 * actions. The total, the amount collected and the remainder have a row in every case; the other
 * rows appear only when they have something to say.
 */
#include "payment_summary_rows.h"

#include "features/orders/domain/money.h"

namespace payment {

QVariantMap PaymentAmountRow::toVariant() const
{
    // The text has two decimals and a point whatever the locale: 12.5 becomes "12.50 EUR".
    return {{QStringLiteral("label"), label},
            {QStringLiteral("amount"), amount},
            {QStringLiteral("amountText"), QString::number(amount, 'f', 2) + QStringLiteral(" EUR")},
            {QStringLiteral("emphasised"), emphasised}};
}

QList<PaymentAmountRow> paymentSummaryRows(const orders::RoomTableState &session)
{
    QList<PaymentAmountRow> rows{{QStringLiteral("Total a payer"), session.payableTotal(), true},
                                 {QStringLiteral("Deja encaisse"), session.actualCollectedTotal()}};
    // An amount within the money tolerance counts as nothing charged to an account.
    if (session.accountChargeTotal() > orders::kMoneyTolerance)
        rows.append({QStringLiteral("Mis sur compte"), session.accountChargeTotal()});
    rows.append({QStringLiteral("Reste a couvrir"), session.remainingTotal()});
    // The test also keeps the division away from zero covers. A total of 90 for 4 covers gives
    // 22.50 each.
    if (session.covers >= 1)
        rows.append({QStringLiteral("Par couvert"), session.payableTotal() / double(session.covers)});
    if (session.tipTotal() > 0)
        rows.append({QStringLiteral("Pourboire"), session.tipTotal()});
    return rows;
}

QStringList paymentSummaryChips(const orders::RoomTableState &session)
{
    QStringList chips;
    switch (session.settlementStatus()) {
    case orders::RoomSettlementStatus::open:
        chips << QStringLiteral("Ouverte");
        break;
    case orders::RoomSettlementStatus::partiallyPaid:
        chips << QStringLiteral("Partiellement reglee");
        break;
    // Any other status takes its wording from the session itself.
    default:
        chips << session.accountingSettlementLabel();
        break;
    }
    if (session.hasMixedPayments())
        chips << QStringLiteral("Mixte");
    return chips;
}

} // namespace payment
