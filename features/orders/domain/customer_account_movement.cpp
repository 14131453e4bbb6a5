/*
 * Converts account movements to and from their stored maps, sums them into a balance and builds
 * the document id of a ticket's debit. The direction of a movement lies in its type and not in the
 * sign of its amount: fromMap makes the amount positive and customerAccountBalance applies the
 * sign. Code that creates movements directly has to keep amounts positive too, because the sums do
 * not check it.
 */
#include "customer_account_movement.h"

#include "features/orders/domain/stored_fields.h"

#include <cmath>

namespace orders {

namespace {

// Replaces characters one for one, so the result is empty only when the trimmed text is.
QString safeIdPart(const QString &text)
{
    QString part = text.trimmed();
    for (QChar &c : part) {
        const char16_t u = c.unicode();
        // Explicit ASCII ranges, because a general letter test would also let accented letters
        // through: "é" becomes "_".
        const bool kept = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'
            || u == u'-';
        if (!kept)
            c = QLatin1Char('_');
    }
    return part;
}

} // namespace

QString storageValue(CustomerAccountMovementType value)
{
    return value == CustomerAccountMovementType::credit ? QStringLiteral("credit") : QStringLiteral("debit");
}

CustomerAccountMovementType customerAccountMovementTypeFromStorageValue(const std::optional<QString> &text)
{
    // Absent and unknown types fall on debit, so an unreadable type raises what the customer owes
    // instead of lowering it.
    const bool credit = text && text->trimmed().toLower() == QLatin1String("credit");
    return credit ? CustomerAccountMovementType::credit : CustomerAccountMovementType::debit;
}

QString CustomerAccountMovementTypeLabel::label(CustomerAccountMovementType value)
{
    // Display text; the stored form is the lower case one from storageValue.
    return value == CustomerAccountMovementType::credit ? QStringLiteral("Credit") : QStringLiteral("Debit");
}

CustomerAccountMovementType CustomerAccountMovementTypeLabel::fromStorageValue(const std::optional<QString> &text)
{
    return customerAccountMovementTypeFromStorageValue(text);
}

docdb::Map CustomerAccountMovement::toMap() const
{
    docdb::Map map;
    map.insert(QStringLiteral("customerId"), customerId.trimmed());
    map.insert(QStringLiteral("type"), storageValue(type));
    // Written with whatever sign it has, but read back as an absolute value: -12.5 returns as
    // 12.5.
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
    m.customerId = stored::text(map, QStringLiteral("customerId"));
    // Read as an optional text so that an absent type reaches the fallback to debit.
    m.type = customerAccountMovementTypeFromStorageValue(stored::optionalText(map, QStringLiteral("type")));
    // fabs also turns -0 into 0.
    m.amount = std::fabs(stored::number(map, QStringLiteral("amount"), 0.0));
    m.label = stored::text(map, QStringLiteral("label"));
    m.ticketId = stored::text(map, QStringLiteral("ticketId"));
    m.ticketLabel = stored::text(map, QStringLiteral("ticketLabel"));
    m.paymentMethodKey = stored::text(map, QStringLiteral("paymentMethodKey"));
    m.paymentMethodLabel = stored::text(map, QStringLiteral("paymentMethodLabel"));
    m.note = stored::text(map, QStringLiteral("note"));
    m.createdAt = stored::date(map, QStringLiteral("createdAt"));
    m.correctedAt = stored::date(map, QStringLiteral("correctedAt"));
    m.correctionReason = stored::text(map, QStringLiteral("correctionReason"));
    // An absent count reads 0, meaning never corrected.
    m.correctionCount = stored::integer(map, QStringLiteral("correctionCount"), 0);
    return m;
}

double customerAccountBalance(const QList<CustomerAccountMovement> &movements)
{
    double balance = 0.0;
    // A debit of 40 and a credit of 15 give 40 - 15 = 25 owed. An empty list gives 0.
    for (const auto &m : movements)
        balance += m.type == CustomerAccountMovementType::credit ? -m.amount : m.amount;
    return balance;
}

std::optional<QString> customerPaymentDebitDocId(const QString &sessionId, const QString &paymentId)
{
    // The same session and payment give the same id each time, so a repeated charge points at the
    // same document. Session " 12/A " and payment "p 1" give "ticket_12_A_p_1".
    const QString session = safeIdPart(sessionId);
    const QString payment = safeIdPart(paymentId);
    // Without both parts the id would not identify one payment, so the caller gets nothing and
    // must handle that case.
    if (session.isEmpty() || payment.isEmpty())
        return std::nullopt;
    return QStringLiteral("ticket_") + session + QLatin1Char('_') + payment;
}

} // namespace orders
