#pragma once

#include "features/printing/application/print_coordinator_service.h"
#include "features/printing/application/printer_job_queue_box.h"
#include "features/printing/application/printer_job_queue_projection.h"
#include "features/printing/application/printer_job_queue_retry_schedule.h"
#include "features/printing/application/printer_job_queue_sync.h"
#include "features/printing/application/printer_service.h"
#include "features/printing/domain/printer_queued_job.h"

#include "core/async/deferred.h"
#include "core/async/single_flight.h"
#include "core/time/timer_factory.h"
#include "platform/kvstore/key_value_store.h"

#include <QCoro/QCoroTask>
#include <QSet>

#include <memory>
#include <optional>
#include <variant>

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

// The entry point of every print: turns a ticket into one shared print job, attempts it
// (claim, send, record) and retries it in the background; the jobs' mirror in the box
// "printer_jobs_v1" is kept by PrinterJobQueueBox, PrinterJobQueueProjection and
// PrinterJobQueueSync. Printer trouble comes back as results; errors of the cloud, the box
// and the settings store fail the calls.
class PrinterJobQueueService : public std::enable_shared_from_this<PrinterJobQueueService> {
public:
    struct Collaborators {
        std::shared_ptr<PrinterSettingsStore> settings;
        std::shared_ptr<PrinterService> printer;
        std::shared_ptr<core::LocalDeviceIdStore> deviceIds;
        std::shared_ptr<orders::RoomSessionsAccess> orders;
        std::shared_ptr<PrintCoordinatorService> coordinator;
        std::shared_ptr<kvstore::KeyValueStore> boxes;
        std::shared_ptr<const core::Clock> clock;
        std::shared_ptr<core::TimerFactory> timers;
    };

    static inline const QString &boxName = PrinterJobQueueBox::name;
    static inline const QString &hiddenSentPrefix = PrinterJobQueueBox::hiddenSentPrefix;
    static inline const QString &reconciledPrefix = PrinterJobQueueBox::reconciledPrefix;
    static inline const QString &sentUnconfirmedPrefix = PrinterJobQueueBox::sentUnconfirmedPrefix;

    static constexpr std::chrono::milliseconds debounceDelay = PrinterJobQueueSync::debounceDelay;
    static constexpr std::chrono::milliseconds shortRetryDelay = PrinterJobQueueRetrySchedule::shortRetryDelay;
    static constexpr std::chrono::milliseconds retryDelay = PrinterJobQueueRetrySchedule::retryDelay;
    static constexpr int maxAutomaticAttempts = PrinterJobQueueRetrySchedule::maxAutomaticAttempts;
    static constexpr qint64 sentRetentionMicros = PrinterJobQueueBox::sentRetentionMicros;
    static constexpr qint64 markerRetentionMicros = PrinterJobQueueBox::markerRetentionMicros;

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
    // Entries of the box held decoded whole.
    int entriesDecoded() const { return m_box->decodedKeys(); }
    // Jobs projected into the box since the queue was made (not those found already there).
    int jobsProjected() const { return m_projection->projections(); }
    QCoro::Task<QList<PrinterQueuedJob>> readJobsForTable(QString tableId);
    QCoro::Task<QList<PrinterQueuedJob>> readScheduledJobsForTable(QString tableId);
    state::Stream<QList<PrinterQueuedJob>> watchJobs();
    // The table's jobs, most recently updated first, again at each change of one of them.
    state::Stream<QList<PrinterQueuedJob>> watchJobsForTable(QString tableId);
    QCoro::Task<PrinterConnectionTestResult> printScheduledJobsNowForTable(QString tableId);
    QCoro::Task<int> cancelScheduledJobsForTable(QString tableId);
    QCoro::Task<PrinterConnectionTestResult> retryJob(QString jobId);
    QCoro::Task<void> deleteJob(QString jobId);
    QCoro::Task<int> clearSentJobs();
    QCoro::Task<void> dispose();

    // This device's printer took the ticket and the store has not recorded it yet: its lines
    // are on paper whatever the store still says of the job's claim.
    bool isOnPaperUnrecorded(const QString &jobId) const;
    // The jobs this device keeps while the server is away whose ticket carries any of the
    // lines: the store does not know them yet.
    QList<PrintJob> keptJobsCarryingLines(const QStringList &lineIds) const;

    // "delegated" and "scheduled" mean the ticket waits rather than failed.
    static bool isPendingPrintConfirmationResult(const PrinterConnectionTestResult &result);

private:
    using Self = std::shared_ptr<PrinterJobQueueService>;

    static inline const QString coveredMessage =
        QStringLiteral("Ticket non imprime : ses lignes sont deja sur un ticket plus recent.");

    // Enqueue and attempt.
    QCoro::Task<PrinterConnectionTestResult> enqueue(docdb::Value content, bool isDocument, PrinterRole role,
                                                     QString successMessage, PrintRequestOptions options);
    // `createdClaimed`: the job as this device just created it already claimed.
    QCoro::Task<PrinterConnectionTestResult> attemptJob(QString id, bool automatic,
                                                        std::optional<PrintJob> createdClaimed = std::nullopt);
    // The attempt, known as automatic while it runs.
    QCoro::Task<PrinterConnectionTestResult> trackedAttempt(QString id, bool automatic,
                                                            std::optional<PrintJob> createdClaimed);
    QCoro::Task<PrinterConnectionTestResult> attemptJobInternal(QString id, bool automatic,
                                                                std::optional<PrintJob> createdClaimed);
    // The attempt itself, once the queue has started (or while it starts).
    QCoro::Task<PrinterConnectionTestResult> attemptStartedJob(QString id, bool automatic,
                                                               std::optional<PrintJob> createdClaimed);
    QCoro::Task<PrinterConnectionTestResult> sendClaimedJob(PrintJob job, PrinterQueuedJob entry, PrinterConfig config,
                                                            bool automatic);
    QCoro::Task<PrinterConnectionTestResult> confirmSentJob(PrintJob job, PrinterQueuedJob entry);
    QCoro::Task<PrinterConnectionTestResult> recordNotConfigured(PrintJob job, PrinterQueuedJob entry, bool automatic);
    // The role's printer as configured now, or the recorded refusal when it is not.
    QCoro::Task<std::variant<PrinterConfig, PrinterConnectionTestResult>> printerForAttempt(PrintJob job,
                                                                                         PrinterQueuedJob entry,
                                                                                         bool automatic);
    // A failed attempt recorded where the job lives: the store, or the device for a job kept
    // here while the server is away.
    QCoro::Task<PrintJob> recordFailure(PrintJob job, QString message, bool deliveryUncertain);

    // Jobs kept on the device while the server is away (printer_job_queue_held.cpp).
    // The job as the store would have it, kept here: the server could not be reached.
    QCoro::Task<PrintJob> holdWhileServerAway(QString key, QString orderId, docdb::Map payload, QString payloadHash,
                                              std::optional<Instant> scheduledAt, QString target, QString type,
                                              bool claimable);
    // The attempt of a kept job: the device prints it at once when it may, as nobody else
    // can see it yet.
    QCoro::Task<PrinterConnectionTestResult> attemptHeldJob(PrintJob job, bool automatic);
    QCoro::Task<PrintJob> keepHeldOutcome(PrintJob job);
    // Each kept job handed to the store, until the server turns out to be still away.
    QCoro::Task<void> handHeldJobsToStore();
    QCoro::Task<PrinterConnectionTestResult> handHeldJobToStore(QString id);

    // Background work.
    QCoro::Task<void> initialize();
    // Runs initialize() and settles `start`; a failed start is forgotten and tried again.
    QCoro::Task<void> startOrForget(core::Deferred<void> start);
    QCoro::Task<void> startInBackground();
    QCoro::Task<void> runRetryPass();
    // `whileStarting`: called by initialize(), where an attempt must not wait for the start.
    QCoro::Task<void> recordTicketsOnPaper(bool whileStarting = false);
    // The same beside a pass still running, once at a time.
    QCoro::Task<void> recordTicketsOnPaperAside();
    bool hasTicketsOnPaper() const;
    QCoro::Task<void> markInvalidQueueJobAsFailed(QString errorType, QString id, QVariant raw, QString boxKey);

    Instant now() const;

    Collaborators m_c;
    std::shared_ptr<PrinterJobQueueBox> m_box;
    std::shared_ptr<PrinterJobQueueProjection> m_projection;
    std::shared_ptr<PrinterJobQueueRetrySchedule> m_retries;
    std::shared_ptr<PrinterJobQueueSync> m_sync;
    std::optional<core::Deferred<void>> m_start;
    bool m_disposed = false;
    bool m_retryRunning = false;
    bool m_recordingAside = false;
    // Retried every 200 ms through an outage: its failure is logged once, not five times a second.
    QString m_lastAsideFailure;
    core::Timer m_startRetryTimer;
    core::SingleFlight<QString, PrinterConnectionTestResult> m_attempts;
    // The jobs whose attempt in flight is an automatic one.
    QSet<QString> m_automaticAttempts;
};

} // namespace printing
