/*
 * Holds the rules and French texts for collecting money on a customer account: the amount due, the
 * unusual-amount check, the payment methods offered, the change and the messages. They are plain
 * functions without state, so the collection flow can call them between its dialogs. Comparisons
 * with the balance use the shared money tolerance, so a tiny leftover is not taken for a debt.
 */
#include "customer_credit_collection.h"

#include "features/orders/domain/money.h"
#include "features/customers/domain/euro_text.h"
#include "features/payment/domain/payment_method_rules.h"

#include <QStringList>

#include <cmath>

namespace customers {

namespace {

// One cent above the balance, with room for the binary error of the sum.
constexpr double kCentAbove = 0.01 + 1e-9;

} // namespace

double customerAmountDue(double balance)
{
    return balance > 0.0 ? balance : 0.0;
}

// With 20 owed, 20.01 passes and 20.02 asks for confirmation. When nothing is owed only the 1000
// limit applies, and that limit holds even for a customer who owes 1500.
bool isSuspiciousCreditAmount(double amount, double balance)
{
    return (balance > orders::kMoneyTolerance && amount > balance + kCentAbove) || amount >= 1000.0;
}

QString suspiciousCreditAmountText(double amount, double balance)
{
    QStringList lines{QStringLiteral("Montant saisi : ") + euroText(amount)};
    if (balance > orders::kMoneyTolerance)
        lines << QStringLiteral("Solde restant du : ") + euroText(balance);
    lines << QString() << QStringLiteral("Ce montant semble inhabituel. Confirmer l encaissement ?");
    return lines.join(QLatin1Char('\n'));
}

// The fallback keeps the sheet usable when the settings leave no method to offer.
QList<payment::CashPaymentMethod> collectionPaymentMethods(const payment::CashRegisterSettings &settings)
{
    auto methods = payment::offeredPaymentMethods(settings.enabledPaymentMethods(), false);
    return methods.isEmpty() ? payment::CashPaymentMethod::systemMethods() : methods;
}

// 50 received for 42.30 gives 7.70; rounding removes the binary residue of the subtraction.
double cashChange(double received, double amount)
{
    return std::round((received - amount) * 100.0) / 100.0;
}

QString cashCollectionNote(const QString &note, double amount, double received)
{
    const QString typed = note.trimmed();
    // Exact cash adds nothing to the note, as the credited amount already says it.
    if (received - amount <= orders::kMoneyTolerance)
        return typed;
    const QString line = QStringLiteral("Recu ") + euroText(received);
    return typed.isEmpty() ? line : typed + QLatin1Char('\n') + line;
}

QString customerCreditReceiptText(const QString &displayName, const CustomerCreditInput &credit, const QDateTime &now)
{
    QStringList lines{QStringLiteral("Recu encaissement compte client"),
                      QStringLiteral("Date : ") + now.toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                      QStringLiteral("Client : ") + displayName,
                      QStringLiteral("Montant encaisse : ") + euroText(credit.amount),
                      QStringLiteral("Moyen : ") + credit.methodLabel};
    // A note made only of spaces is left out of the receipt.
    if (!credit.note.trimmed().isEmpty())
        lines << QStringLiteral("Note : ") + credit.note.trimmed();
    lines << QString() << QStringLiteral("Ce montant a ete credite sur le compte client.");
    return lines.join(QLatin1Char('\n'));
}

// The search is case-sensitive and looks for the word without accents, so rewording the store's
// error would silently switch to the general message.
QString collectionFailureMessage(const QString &errorText)
{
    return errorText.contains(QLatin1String("desactive"))
               ? QStringLiteral("Ce client est desactive. Reactivez-le avant d encaisser.")
               : QStringLiteral("Impossible d enregistrer l encaissement.");
}

// Depends on the capital M in the error text in the same way.
QString correctionFailureMessage(const QString &errorText)
{
    return errorText.contains(QLatin1String("Motif")) ? QStringLiteral("Motif de correction obligatoire.")
                                                      : QStringLiteral("Correction impossible.");
}

double parseCorrectionAmount(const QString &text)
{
    bool ok = false;
    // "12,50" gives 12.5, while "1.234,50" ends up with two points, fails to parse and gives -1.
    // Empty text fails too.
    const double value = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok && std::isfinite(value) ? value : -1.0;
}

} // namespace customers
