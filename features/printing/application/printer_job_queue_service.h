#pragma once

#include "features/printing/application/print_coordinator_service.h"
#include "features/printing/application/printer_service.h"
#include "features/printing/domain/printer_queued_job.h"

#include "core/async/deferred.h"
#include "core/async/single_flight.h"
#include "core/time/timer_factory.h"
#include "platform/kvstore/key_value_store.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QSet>

#include <memory>
#include <optional>

namespace orders {
class RoomSessionsAccess;
}

namespace printing {

// What a caller says about a ticket besides its content.
struct PrintRequestOptions {
    // The ticket's content for de-duplication; its "sourceLineIds" name the order lines printed.
    std::optional<docdb::Map> idempotencyPayload = {};
    std::optional<Instant> scheduledAt = {};
    std::optional<QString> tableId = {};
    std::optional<QString> ticketKind = {};
    std::optional<QString> ticketLabel = {};
};

// The entry point of every print: turns a ticket into one shared print job, mirrors the
// jobs in the box "printer_jobs_v1", attempts them (claim, send, record), retries them in
// the background and keeps the box tidy. Printer trouble comes back as results; errors
// of the cloud, the box and the settings store fail the calls.
class PrinterJobQueueService : public std::enable_shared_from_this<PrinterJobQueueService> {
public:
    struct Collaborators {
        std::shared_ptr<PrinterSettingsRepository> settings;
        std::shared_ptr<PrinterService> printer;
        std::shared_ptr<core::LocalDeviceIdStore> deviceIds;
        std::shared_ptr<orders::RoomSessionsAccess> orders;
        std::shared_ptr<PrintCoordinatorService> coordinator;
        std::shared_ptr<kvstore::KeyValueStore> boxes;
        std::shared_ptr<const core::Clock> clock;
        std::shared_ptr<core::TimerFactory> timers;
    };

    static inline const QString boxName = QStringLiteral("printer_jobs_v1");
    static inline const QString hiddenSentPrefix = QStringLiteral("hidden_sent_job::");
    static inline const QString reconciledPrefix = QStringLiteral("reconciled_printed_job::");
    // Written once the printer took a job's bytes, removed once the print is recorded:
    // a lost confirmation is recorded again instead of printing twice.
    static inline const QString sentUnconfirmedPrefix = QStringLiteral("sent_unconfirmed_job::");

    static constexpr std::chrono::milliseconds debounceDelay{150};
    static constexpr std::chrono::milliseconds shortRetryDelay{200};
    static constexpr std::chrono::milliseconds retryDelay{1500};
    static constexpr int maxAutomaticAttempts = 3;
    static constexpr qint64 sentRetentionMicros = 48 * kMicrosPerHour;
    static constexpr qint64 markerRetentionMicros = 14 * 24 * kMicrosPerHour;

    explicit PrinterJobQueueService(Collaborators collaborators);
    ~PrinterJobQueueService();

    QCoro::Task<PrinterConnectionTestResult> enqueueAndSend(QByteArray bytes, PrinterRole role, QString successMessage,
                                                            PrintRequestOptions options = {});
    QCoro::Task<PrinterConnectionTestResult> enqueueAndSendDocument(PrintableTicketDocument document, PrinterRole role,
                                                                    QString successMessage,
                                                                    PrintRequestOptions options = {});

    QCoro::Task<void> ensureStarted();
    QCoro::Task<void> processPendingJobs();

    QCoro::Task<QList<PrinterQueuedJob>> readJobs();
    QCoro::Task<QList<PrinterQueuedJob>> readJobsForTable(QString tableId);
    QCoro::Task<QList<PrinterQueuedJob>> readScheduledJobsForTable(QString tableId);
    state::Stream<QList<PrinterQueuedJob>> watchJobs();
    QCoro::Task<PrinterConnectionTestResult> printScheduledJobsNowForTable(QString tableId);
    QCoro::Task<int> cancelScheduledJobsForTable(QString tableId);
    QCoro::Task<PrinterConnectionTestResult> retryJob(QString jobId);
    QCoro::Task<void> deleteJob(QString jobId);
    QCoro::Task<int> clearSentJobs();
    QCoro::Task<void> dispose();

    // "delegated" and "scheduled" mean the ticket waits rather than failed.
    static bool isPendingPrintConfirmationResult(const PrinterConnectionTestResult &result);

private:
    using Self = std::shared_ptr<PrinterJobQueueService>;

    // Enqueue and attempt.
    QCoro::Task<PrinterConnectionTestResult> enqueue(docdb::Value content, bool isDocument, PrinterRole role,
                                                     QString successMessage, PrintRequestOptions options);
    // `createdClaimed`: the job as this device just created it already claimed.
    QCoro::Task<PrinterConnectionTestResult> attemptJob(QString id, bool automatic,
                                                        std::optional<PrintJob> createdClaimed = std::nullopt);
    QCoro::Task<PrinterConnectionTestResult> attemptJobInternal(QString id, bool automatic,
                                                                std::optional<PrintJob> createdClaimed);
    QCoro::Task<PrinterConnectionTestResult> sendClaimedJob(PrintJob job, PrinterQueuedJob entry, PrinterConfig config,
                                                            bool automatic);
    QCoro::Task<PrinterConnectionTestResult> confirmSentJob(PrintJob job, PrinterQueuedJob entry);
    QCoro::Task<PrinterConnectionTestResult> recordNotConfigured(PrintJob job, PrinterQueuedJob entry, bool automatic);

    // Projection and reconciliation.
    QCoro::Task<void> syncProjectionForPrintJob(PrintJob job);
    // The job's entry is the one last projected from this very job.
    bool isProjected(const PrintJob &job) const;
    // Marks the order lines a printed job carried as sent; true when the job's reconciled
    // marker is to be written (not when the order is not found: it is tried again).
    QCoro::Task<bool> markPrintedSourceLinesAsSent(PrintJob job, PrinterRole role);
    QList<PrinterQueuedJob> snapshotJobs() const;
    // Every order line of a waiting production ticket is already on a later ticket of the
    // same role that printed: a table merged while the ticket waited, then sent from the
    // table it joined. Printing it would send the dishes twice.
    bool isCoveredByLaterPrintedTicket(const PrintJob &job) const;
    bool hasMarker(const QString &prefix, const QString &id) const;
    QCoro::Task<void> putMarker(QString prefix, QString id, kvstore::Persistence persistence);
    // What the box holds is a mirror of the cloud jobs, rebuilt from them at start: removals
    // need not survive a power cut.
    QCoro::Task<void> removeKey(QString key);

    // Background work.
    QCoro::Task<void> initialize();
    // Runs initialize() and settles `start`; a failed start is forgotten and tried again.
    QCoro::Task<void> startOrForget(core::Deferred<void> start);
    QCoro::Task<void> startInBackground();
    // Jobs that changed, merged with those still waiting for the debounced synchronisation.
    void scheduleProjectedJobsSync(const QList<PrintJob> &changed);
    QCoro::Task<void> flushProjectedJobsSync();
    QCoro::Task<void> synchronizeProjectedJobs(QList<PrintJob> jobs);
    QCoro::Task<void> cancelStaleUnprintedJobs(QList<PrintJob> jobs);
    QCoro::Task<void> pruneSentJobs();
    QCoro::Task<void> markInvalidQueueJobAsFailed(QString errorType, QString id, QVariant raw, QString boxKey);
    QCoro::Task<void> runRetryPass();
    void refreshRetrySchedule(bool runSoon = false);
    bool isRetryableEntry(const PrinterQueuedJob &entry) const;

    Instant now() const;
    // What a key of the box holds, decoded once per change of the key: passes over the
    // queue compare instants instead of reading local date texts again.
    struct DecodedKey {
        std::optional<PrinterQueuedJob> entry;
        std::optional<Instant> markerWrittenAt;
    };
    const DecodedKey &decodedKey(const QString &key) const;
    // The entry under a key, unreadable dates read as now.
    std::optional<PrinterQueuedJob> entryFor(const QString &key) const;
    void watchBoxChanges();
    // Brings the key's decoded value and its place in the indexes below up to date.
    void reindexKey(const QString &key);

    Collaborators m_c;
    std::optional<core::Deferred<void>> m_start;
    std::shared_ptr<kvstore::Box> m_box;
    QMetaObject::Connection m_boxChanges;
    mutable QHash<QString, DecodedKey> m_decoded;
    // The entries not yet sent, the only ones a retry pass looks at, and the order lines of
    // the sent ones: passes over the queue look these up instead of walking every kept job.
    QSet<QString> m_unsentKeys;
    QHash<QString, QSet<QString>> m_sentKeysByLine;
    QHash<QString, QStringList> m_linesOfSentKey;
    // The job each entry was last projected from: an unchanged job costs no encoding.
    QHash<QString, PrintJob> m_projected;
    bool m_disposed = false;
    core::Timer m_retryTimer;
    bool m_retryRunning = false;
    docdb::ListenerRegistration m_subscription;
    bool m_watchingJobs = false;
    core::Timer m_startRetryTimer;
    core::Timer m_debounceTimer;
    QHash<QString, PrintJob> m_waitingJobs;
    bool m_syncRunning = false;
    core::SingleFlight<QString, PrinterConnectionTestResult> m_attempts;
};

} // namespace printing
