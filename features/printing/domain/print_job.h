#pragma once

#include "print_time.h"

#include "platform/docdb/value.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace printing {

class PrintJobStatus {
public:
    enum Value { pending, claimed, printed, failed, cancelled };

    constexpr PrintJobStatus(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    QString storageValue() const;
    // A missing or unknown text reads as pending.
    static PrintJobStatus fromStorageValue(const QString &text);

private:
    Value m_value;
};

// A replacement not given keeps the field; a clear flag wins over a replacement.
// claimedBy, claimedAt and printedAt are never emptied; scheduledAt is never replaced.
struct PrintJobChanges {
    std::optional<PrintJobStatus> status = {};
    std::optional<qint64> retryCount = {};
    std::optional<QString> claimedBy = {};
    std::optional<Instant> claimedAt = {};
    std::optional<Instant> printedAt = {};
    std::optional<Instant> failedAt = {};
    std::optional<QString> lastError = {};
    std::optional<docdb::Map> payload = {};
    bool clearFailedAt = false;
    bool clearLastError = false;
    bool clearScheduledAt = false;
};

// One print of the restaurant, shared by every device through its cloud document.
struct PrintJob {
    QString printJobId;
    QString orderId;
    QString targetPrinterId;
    QString type;
    QString payloadHash;
    QString idempotencyKey;
    PrintJobStatus status = PrintJobStatus::pending;
    qint64 retryCount = 0;
    Instant createdAt;
    Instant updatedAt;
    std::optional<QString> claimedBy;
    std::optional<Instant> claimedAt;
    std::optional<Instant> printedAt;
    std::optional<Instant> failedAt;
    std::optional<Instant> scheduledAt;
    std::optional<QString> lastError;
    std::optional<QString> sourceOpId;
    docdb::Map payload;

    // The schedule of the job, else the one its payload carries.
    std::optional<Instant> effectiveScheduledAt() const;
    // Due at the scheduled instant itself.
    bool isDueForPrint(Instant now) const;
    bool isScheduledForFuture(Instant now) const;
    // The order lines the ticket carries, as its payload names them: trimmed, distinct, sorted.
    QStringList sourceLineIds() const;

    // The payload's line ids are also written at the top level (kPrintJobLineIdsField), where
    // a query on one line finds its tickets without reading every job.
    docdb::Map toMap() const;
    // Unreadable or missing creation and change times read as `now`.
    static PrintJob fromMap(const docdb::Map &map, Instant now);

    PrintJob copyWith(Instant updatedAt, const PrintJobChanges &changes = {}) const;

    friend bool operator==(const PrintJob &, const PrintJob &) = default;
};

// The top-level field of a stored job naming the order lines it carries; jobs written by an
// earlier program lack it.
inline const QString kPrintJobLineIdsField = QStringLiteral("sourceLineIds");

// The last error of a job whose ticket may have printed; it stops automatic retries.
inline const QString kDeliveryUncertainMarker = QStringLiteral("delivery_uncertain");

constexpr qint64 kAutoRetryWindowMicros = 2 * kMicrosPerHour;
constexpr qint64 kStaleUnprintedMicros = 48 * kMicrosPerHour;

// Pending or failed, due, without an uncertain delivery, and created 0 to 2 hours ago inclusive.
bool shouldAutoRetryPrintJob(const PrintJob &job, Instant now);
// Neither printed nor cancelled, and created more than 48 hours ago.
bool shouldCancelStaleUnprintedPrintJob(const PrintJob &job, Instant now);

// One change of the jobs' data: the jobs that entered or changed, by document id, and
// the ids of the documents gone.
struct PrintJobsChange {
    QList<std::pair<QString, PrintJob>> changed;
    QStringList removedIds;
};

} // namespace printing
