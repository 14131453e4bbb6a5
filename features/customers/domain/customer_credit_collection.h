#pragma once

#include "features/payment/domain/cash_payment_method.h"
#include "features/payment/domain/cash_register_settings.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace customers {

// Money collected on a customer account, as the collection sheet hands it over.
struct CustomerCreditInput {
    double amount = 0.0;
    QString methodKey{};
    QString methodLabel{};
    QString note{};

    friend bool operator==(const CustomerCreditInput &, const CustomerCreditInput &) = default;
};

// What the sheet offers to settle: the balance when the customer owes, else 0.
double customerAmountDue(double balance);

// More than the balance plus one cent while something is owed, or 1000 and more.
bool isSuspiciousCreditAmount(double amount, double balance);
// The confirmation's text: the typed amount, the balance when owed, then the question.
QString suspiciousCreditAmountText(double amount, double balance);

// The enabled methods of the settings, never the customer-account one; the six system
// methods when none is left.
QList<payment::CashPaymentMethod> collectionPaymentMethods(const payment::CashRegisterSettings &settings);

// Change to hand back, to the cent, halves away from zero.
double cashChange(double received, double amount);
// The typed note, with "Recu ... EUR" on its own line when more cash was handed over.
QString cashCollectionNote(const QString &note, double amount, double received);

// The receipt shared after a collection.
QString customerCreditReceiptText(const QString &displayName, const CustomerCreditInput &credit,
                                  const QDateTime &now);

// The French message of a failed collection or correction, from the store's error text.
QString collectionFailureMessage(const QString &errorText);
QString correctionFailureMessage(const QString &errorText);

// The corrected amount typed in the dialog: "," read as "."; -1 when it is not a number.
double parseCorrectionAmount(const QString &text);

} // namespace customers
