#pragma once

#include "platform/docdb/value.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace orders {

enum class CustomerAccountMovementType { debit, credit };

QString storageValue(CustomerAccountMovementType value);
// Trimmed, lower case "credit" reads credit; anything else (absent included) debit.
CustomerAccountMovementType customerAccountMovementTypeFromStorageValue(const std::optional<QString> &text);

// Stored values and French labels of the movement types.
struct CustomerAccountMovementTypeLabel {
    // "Debit", "Credit".
    static QString label(CustomerAccountMovementType value);
    static CustomerAccountMovementType fromStorageValue(const std::optional<QString> &text);
};

// A debit (ticket charged) or credit (money collected) of a customer account.
struct CustomerAccountMovement {
    QString id{};
    QString customerId{};
    CustomerAccountMovementType type = CustomerAccountMovementType::debit;
    double amount = 0.0;
    QString label{};
    QString ticketId{};
    QString ticketLabel{};
    QString paymentMethodKey{};
    QString paymentMethodLabel{};
    QString note{};
    std::optional<QDateTime> createdAt{};
    std::optional<QDateTime> correctedAt{};
    QString correctionReason{};
    qint64 correctionCount = 0;

    // Thirteen keys, texts trimmed; the id is the document id, never a key.
    docdb::Map toMap() const;
    // Texts as stored; the amount as its absolute value. Throws StoredTypeError
    // when amount or correctionCount holds something other than a number.
    static CustomerAccountMovement fromMap(const QString &id, const docdb::Map &map);

    friend bool operator==(const CustomerAccountMovement &, const CustomerAccountMovement &) = default;
};

// Debits minus credits: above 0 the customer owes it, below 0 the account holds credit.
double customerAccountBalance(const QList<CustomerAccountMovement> &movements);

// Document id of the debit a ticket charge writes: "ticket_" + session id + "_" +
// payment id, each trimmed with every character outside [A-Za-z0-9_-] turned into
// "_"; nothing when either part is empty.
std::optional<QString> customerPaymentDebitDocId(const QString &sessionId, const QString &paymentId);

} // namespace orders
