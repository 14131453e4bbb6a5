/*
 * Derives identities for tickets, so that the same content asked for twice leads to the same job
 * id. The payload is normalised recursively and hashed, the hash is joined with role, table and
 * kind into a key, and the key is hashed into the id. Changing a normalisation rule or the key's
 * form changes the ids, so devices applying different rules would no longer agree.
 */
#include "print_idempotency.h"

#include "stable_payload_hash.h"

#include <QRegularExpression>
#include <QSet>

namespace printing {

namespace {

// Names match exactly. Adding one here makes payloads that differ only in that entry count as the
// same ticket.
const QSet<QString> &deliveryKeys()
{
    static const QSet<QString> keys{
        QStringLiteral("sourceDeviceId"), QStringLiteral("requestedByDeviceId"), QStringLiteral("successMessage"),
        QStringLiteral("connectionType"), QStringLiteral("hostDeviceId"),        QStringLiteral("printerIp"),
        QStringLiteral("printerPort"),    QStringLiteral("printerName"),         QStringLiteral("printJobId"),
        QStringLiteral("relayJobKey"),
    };
    return keys;
}

QString normalizeText(const QString &text)
{
    // With Unicode properties, no-break spaces count as blanks too.
    static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression printedAt(
        QStringLiteral(R"(^IMPRIM(?:E|É)\s+LE\b.*\d{2}/\d{2}/\d{4}(?:\s+\d{2}:\d{2}(?::\d{2})?)?.*$)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression ticketDate(
        QStringLiteral(R"(^DATE(?:\s+DU\s+TEST)?\s*:\s*\d{2}/\d{2}/\d{4}(?:\s+\d{2}:\d{2}(?::\d{2})?)?.*$)"),
        QRegularExpression::CaseInsensitiveOption);
    // Collapsing comes first, so the patterns see single spaces. "DATE  DU TEST : 03/04/2024
    // 12:30" becomes "DATE : <horodatage>", whereas "Date : demain" has no full date and keeps its
    // words.
    const QString collapsed = text.trimmed().replace(blanks, QStringLiteral(" "));
    if (printedAt.match(collapsed).hasMatch())
        return QStringLiteral("IMPRIME LE <horodatage>");
    if (ticketDate.match(collapsed).hasMatch())
        return QStringLiteral("DATE : <horodatage>");
    return collapsed;
}

} // namespace

docdb::Value normalizePrintPayloadForIdempotency(const docdb::Value &value)
{
    if (const docdb::Map *map = value.asMap()) {
        docdb::Map normalized;
        for (auto it = map->cbegin(); it != map->cend(); ++it) {
            if (!deliveryKeys().contains(it.key()))
                normalized.insert(it.key(), normalizePrintPayloadForIdempotency(it.value()));
        }
        return normalized;
    }
    if (const docdb::Array *list = value.asArray()) {
        docdb::Array normalized;
        normalized.reserve(list->size());
        for (const docdb::Value &item : *list)
            normalized.append(normalizePrintPayloadForIdempotency(item));
        return normalized;
    }
    if (value.isString())
        return normalizeText(value.toString());
    return value;
}

QString buildPrintIdempotencyHash(const docdb::Map &payload)
{
    return stablePayloadHash(normalizePrintPayloadForIdempotency(payload));
}

QString buildPrintIdempotencyKey(const QString &roleStorageValue, const QString &tableId, const QString &ticketKind,
                                 const QString &idempotencyHash)
{
    const QString separator = QStringLiteral("::");
    // The role is joined as given, unlike the table and kind: "bar", " T4 " and "new" give
    // "print::bar::T4::new::" followed by the hash.
    return QStringLiteral("print") + separator + roleStorageValue + separator + tableId.trimmed() + separator
        + ticketKind.trimmed() + separator + idempotencyHash;
}

QString printJobIdForIdempotencyKey(const QString &idempotencyKey)
{
    // The key is wrapped in a one-entry map to suit the payload hash, so the field name is part of
    // what determines the id.
    return stablePayloadHash(docdb::Map{{QStringLiteral("printJobIdempotencyKey"), idempotencyKey}});
}

} // namespace printing
