#include "customer_account_movement.h"

#include "features/orders/domain/stored_enum.h"
#include "features/orders/domain/stored_fields.h"

namespace orders {

namespace {

QString trimmedText(const docdb::Map &map, const QString &key)
{
    return stored::text(map, key).trimmed();
}

} // namespace

QString storageValue(CustomerAccountMovementType value)
{
    return value == CustomerAccountMovementType::credit ? QStringLiteral("credit") : QStringLiteral("debit");
}

CustomerAccountMovementType customerAccountMovementTypeFromStorageValue(const std::optional<QString> &text)
{
    using T = CustomerAccountMovementType;
    return stored::matchStorageValue(text, {T::debit, T::credit}).value_or(T::debit);
}

docdb::Map CustomerAccountMovement::toMap() const
{
    docdb::Map map;
    map.insert(QStringLiteral("customerId"), customerId.trimmed());
    map.insert(QStringLiteral("type"), storageValue(type));
    map.insert(QStringLiteral("amount"), amount);
    map.insert(QStringLiteral("label"), label.trimmed());
    map.insert(QStringLiteral("ticketId"), ticketId.trimmed());
    map.insert(QStringLiteral("ticketLabel"), ticketLabel.trimmed());
    map.insert(QStringLiteral("paymentMethodKey"), paymentMethodKey.trimmed());
    map.insert(QStringLiteral("paymentMethodLabel"), paymentMethodLabel.trimmed());
    map.insert(QStringLiteral("note"), note.trimmed());
    map.insert(QStringLiteral("createdAt"), stored::dateValue(createdAt));
    map.insert(QStringLiteral("correctedAt"), stored::dateValue(correctedAt));
    map.insert(QStringLiteral("correctionReason"), correctionReason.trimmed());
    map.insert(QStringLiteral("correctionCount"), correctionCount);
    return map;
}

CustomerAccountMovement CustomerAccountMovement::fromMap(const QString &id, const docdb::Map &map)
{
    CustomerAccountMovement m;
    m.id = id;
    m.customerId = trimmedText(map, QStringLiteral("customerId"));
    m.type = customerAccountMovementTypeFromStorageValue(stored::optionalText(map, QStringLiteral("type")));
    m.amount = stored::number(map, QStringLiteral("amount"), 0.0);
    m.label = trimmedText(map, QStringLiteral("label"));
    m.ticketId = trimmedText(map, QStringLiteral("ticketId"));
    m.ticketLabel = trimmedText(map, QStringLiteral("ticketLabel"));
    m.paymentMethodKey = trimmedText(map, QStringLiteral("paymentMethodKey"));
    m.paymentMethodLabel = trimmedText(map, QStringLiteral("paymentMethodLabel"));
    m.note = trimmedText(map, QStringLiteral("note"));
    m.createdAt = stored::date(map, QStringLiteral("createdAt"));
    m.correctedAt = stored::date(map, QStringLiteral("correctedAt"));
    m.correctionReason = trimmedText(map, QStringLiteral("correctionReason"));
    m.correctionCount = stored::integer(map, QStringLiteral("correctionCount"), 0);
    return m;
}

double customerAccountBalance(const QList<CustomerAccountMovement> &movements)
{
    double balance = 0.0;
    for (const auto &m : movements)
        balance += m.type == CustomerAccountMovementType::credit ? -m.amount : m.amount;
    return balance;
}

} // namespace orders
