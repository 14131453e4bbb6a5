#pragma once

#include "platform/docdb/value.h"

#include <QString>

namespace printing {

// The content identity of a ticket: the device, the printer address, the success text
// and the printed date and time lines do not count; the lines do. Maps lose the
// delivery keys at every depth, texts are trimmed with their blanks collapsed, and a
// printed-at or ticket-date line becomes a fixed placeholder.
docdb::Value normalizePrintPayloadForIdempotency(const docdb::Value &value);

// stablePayloadHash of the normalised map.
QString buildPrintIdempotencyHash(const docdb::Map &payload);

// "print::<role>::<tableId>::<ticketKind>::<hash>", the order id and kind trimmed.
QString buildPrintIdempotencyKey(const QString &roleStorageValue, const QString &tableId, const QString &ticketKind,
                                 const QString &idempotencyHash);

// The job id every device derives from the same key.
QString printJobIdForIdempotencyKey(const QString &idempotencyKey);

} // namespace printing
