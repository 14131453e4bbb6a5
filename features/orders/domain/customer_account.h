#pragma once

#include "features/orders/domain/customer_account_type.h"
#include "platform/docdb/value.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace orders {

// A customer to whom tickets can be charged on account.
struct CustomerAccount {
    QString id{};
    CustomerAccountType type = CustomerAccountType::individual;
    QString displayName{};
    QString civility{};
    QString firstName{};
    QString lastName{};
    QString companyName{};
    QString contactName{};
    QString phone{};
    QString email{};
    QString address{};
    QString country = QStringLiteral("France");
    QString taxId{};
    QString vatNumber{};
    QString notes{};
    // A deactivated account cannot be charged.
    bool active = true;
    std::optional<QDateTime> createdAt{};
    std::optional<QDateTime> updatedAt{};

    // The id is the document id, never a key.
    docdb::Map toMap() const;
    // Never fails: odd values fall back.
    static CustomerAccount fromMap(const QString &id, const docdb::Map &map);

    struct Changes {
        std::optional<QString> displayName{};
        std::optional<QDateTime> updatedAt{};
    };
    CustomerAccount copyWith(const Changes &changes) const;

    friend bool operator==(const CustomerAccount &, const CustomerAccount &) = default;
};

struct CustomerNameParts {
    QString civility{};
    QString companyName{};
    QString contactName{};
    QString firstName{};
    QString lastName{};
};

// "Mme Durand Anne", else the company name, else the contact name; may be empty.
QString customerDisplayName(const CustomerNameParts &parts);

} // namespace orders
