#pragma once

#include "print_job.h"
#include "printable_ticket_document.h"

#include "features/catalog/domain/printer_role.h"
#include "platform/docdb/value.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace printing {

using catalog::PrinterRole;

class PrinterQueuedJobStatus {
public:
    enum Value { pending, sent, failed };

    constexpr PrinterQueuedJobStatus(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    QString storageKey() const;
    // Anything else reads as pending.
    static PrinterQueuedJobStatus fromStorageKey(const QString &text);
    // Listing order: pending, failed, sent.
    int rank() const;

private:
    Value m_value;
};

// This device's mirror of one print job in the box "printer_jobs_v1".
struct PrinterQueuedJob {
    QString id;
    PrinterRole role = PrinterRole::cuisine;
    QString bytesBase64;
    std::optional<PrintableTicketDocument> document;
    std::optional<QString> deviceId;
    std::optional<QString> tableId;
    std::optional<QString> ticketLabel;
    std::optional<QString> ticketKind;
    Instant createdAt;
    Instant updatedAt;
    std::optional<Instant> scheduledAt;
    qint64 attempts = 0;
    PrinterQueuedJobStatus status = PrinterQueuedJobStatus::pending;
    QStringList sourceLineIds;
    std::optional<QString> successMessage;
    std::optional<QString> lastMessage;

    docdb::Map toMap() const;
    // Every field tolerant: the id falls back to `fallbackId`, unreadable dates to `now`.
    static PrinterQueuedJob fromMap(const docdb::Map &map, const QString &fallbackId, Instant now);

    // The entry a cloud job projects to (not for cancelled jobs, which have none).
    static PrinterQueuedJob fromPrintJob(const PrintJob &job, Instant now);
    // The entry seen as a job, for the retry rules.
    PrintJob asPrintJob() const;
};

// The role named by a stored text; anything else is the kitchen.
PrinterRole queuedRoleFromValue(const docdb::Value &value);
// The trimmed, non-empty, distinct texts of a list, sorted in code-unit order; empty for a non-list.
QStringList readSourceLineIds(const docdb::Value &value);
// The document a stored value reads as, or nullopt when it is not a readable map.
std::optional<PrintableTicketDocument> readQueuedDocument(const docdb::Value &value);

} // namespace printing
