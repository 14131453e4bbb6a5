#pragma once

#include "core/async/single_flight.h"
#include "features/printing/domain/print_job.h"

#include "platform/state/stream.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace core {
class Clock;
}

namespace printing {

class FirestorePrintJobStore;

enum class PrintJobClaimDisposition { claimed, alreadyPrinted, cancelled, alreadyClaimedByPeer, waitingForHost, scheduled };

struct PrintJobClaimResult {
    PrintJobClaimDisposition disposition;
    PrintJob job;
    QString message;
};

// This device's door to the shared print jobs: one job per ticket whatever the number of
// devices and repeated requests, the claim that decides who prints, and the outcomes.
// One schedule per key and one claim per job run at a time on a device.
class PrintCoordinatorService {
public:
    using DeviceIdSource = std::function<QCoro::Task<QString>()>;

    PrintCoordinatorService(std::shared_ptr<FirestorePrintJobStore> store, DeviceIdSource deviceId,
                            std::shared_ptr<const core::Clock> clock);

    // The new job, or the stored one for the same key unless that one was cancelled.
    QCoro::Task<PrintJob> schedulePrintJob(QString idempotencyKey, QString orderId, docdb::Map payload,
                                           QString payloadHash, std::optional<Instant> scheduledAt,
                                           QString targetPrinterId, QString type);
    // As schedulePrintJob for a job this device prints at once: a new job that is due and
    // that this device may print is written already claimed by it, which spares the claim's
    // own write. `claimedHere` says that the returned job holds that fresh claim.
    struct OwnSchedule {
        PrintJob job;
        bool claimedHere = false;
    };
    QCoro::Task<OwnSchedule> scheduleOwnPrintJob(QString idempotencyKey, QString orderId, docdb::Map payload,
                                                 QString payloadHash, std::optional<Instant> scheduledAt,
                                                 QString targetPrinterId, QString type);
    // The job scheduleOwnPrintJob would write, written nowhere: what the device keeps while
    // the server is away. Claimed by this device when it is due and this device may print it.
    QCoro::Task<PrintJob> prepareOwnPrintJob(QString idempotencyKey, QString orderId, docdb::Map payload,
                                             QString payloadHash, std::optional<Instant> scheduledAt,
                                             QString targetPrinterId, QString type);
    // A job the device kept while the server was away, now handed to the store: written
    // unless the store holds a live one for the same key; a ticket the device printed
    // meanwhile is recorded printed on the stored job. The job as stored afterwards.
    QCoro::Task<PrintJob> keepDeviceJob(PrintJob job);
    QCoro::Task<PrintJobClaimResult> claimJobIfEligible(PrintJob job);
    // Another device must print the job (an embedded printer it hosts, or the source device
    // of a job without a host): that answer; nullopt when this device may.
    static std::optional<PrintJobClaimResult> ownershipDecision(const PrintJob &job, const QString &deviceId);

    // The changes markPrinted and markFailed / markDeliveryUncertain make, on a job as it is.
    static PrintJob printedCopy(const PrintJob &job, Instant now);
    static PrintJob failedCopy(const PrintJob &job, Instant now, const QString &message, const QString &deviceId,
                               bool deliveryUncertain);

    QCoro::Task<PrintJob> markPrinted(PrintJob job);
    // Left undone while another device holds the job: its outcome is the one to record.
    QCoro::Task<PrintJob> markFailed(PrintJob job, QString message);
    // As markFailed, with the last error marked so that no automatic retry prints it twice.
    QCoro::Task<PrintJob> markDeliveryUncertain(PrintJob job, QString message);
    QCoro::Task<PrintJob> cancelJob(PrintJob job);
    // Pending, due now, retry count 0, no schedule (neither on the job nor in its payload).
    QCoro::Task<PrintJob> makeDueNow(PrintJob job);

    QCoro::Task<std::optional<PrintJob>> getJob(QString id);
    // Every job: grows with the history, for tools and tests.
    QCoro::Task<QList<PrintJob>> readJobs();
    // The jobs neither printed nor cancelled.
    QCoro::Task<QList<PrintJob>> readLiveJobs();
    // The jobs whose ticket carries any of the order lines, read from the store.
    QCoro::Task<QList<PrintJob>> readJobsCarryingLines(QStringList lineIds);
    state::Stream<QList<PrintJob>> watchJobs() const;
    // The jobs that entered or changed, by document id, and those gone, at each change.
    state::Stream<PrintJobsChange> watchJobChanges() const;
    // Only the jobs that entered or changed at each change (every recent job first).
    state::Stream<QList<PrintJob>> watchChangedJobs() const;

    const std::shared_ptr<FirestorePrintJobStore> &store() const { return m_store; }

private:
    struct Shared {
        std::shared_ptr<FirestorePrintJobStore> store;
        DeviceIdSource deviceId;
        std::shared_ptr<const core::Clock> clock;
        core::SingleFlight<QString, PrintJob> schedules;
        core::SingleFlight<QString, PrintJobClaimResult> claims;
        Instant now() const;
    };
    // A change computed on the job as stored inside the transaction; it returns its input
    // to leave the job unchanged.
    using Outcome = std::function<PrintJob(const PrintJob &, Instant now)>;

    static PrintJob newJob(const std::shared_ptr<Shared> &shared, const QString &key, const QString &orderId,
                           docdb::Map payload, const QString &payloadHash, std::optional<Instant> scheduledAt,
                           const QString &targetPrinterId, const QString &type);
    static QCoro::Task<PrintJob> create(std::shared_ptr<Shared> shared, PrintJob job);
    static QCoro::Task<PrintJobClaimResult> claim(std::shared_ptr<Shared> shared, PrintJob job, QString deviceId);
    static QCoro::Task<PrintJob> record(std::shared_ptr<Shared> shared, PrintJob job, Outcome outcome);
    // Left undone while another device holds the job's claim.
    static QCoro::Task<PrintJob> recordFailure(std::shared_ptr<Shared> shared, PrintJob job, QString message,
                                               bool deliveryUncertain);

    std::shared_ptr<FirestorePrintJobStore> m_store;
    std::shared_ptr<Shared> m_shared;
};

} // namespace printing
