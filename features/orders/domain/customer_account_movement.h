#pragma once

#include "platform/docdb/value.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace orders {

enum class CustomerAccountMovementType { debit, credit };

QString storageValue(CustomerAccountMovementType value);
// Exact comparison; anything else reads as debit.
CustomerAccountMovementType customerAccountMovementTypeFromStorageValue(const std::optional<QString> &text);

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

    // Texts trimmed; the id is the document id, never a key.
    docdb::Map toMap() const;
    static CustomerAccountMovement fromMap(const QString &id, const docdb::Map &map);

    friend bool operator==(const CustomerAccountMovement &, const CustomerAccountMovement &) = default;
};

// Debits minus credits.
double customerAccountBalance(const QList<CustomerAccountMovement> &movements);

} // namespace orders
