#pragma once

#include "print_coordinator_service.h"
#include "printer_job_queue_projection.h"
#include "printer_job_queue_retry_schedule.h"

#include "platform/docdb/listener_registration.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QTimer>

#include <chrono>
#include <memory>

namespace printing {

// Follows the shared print jobs into the box: their changes, gathered for a moment, are
// projected; jobs left unprinted too long are cancelled; entries and markers past their
// retention are pruned.
class PrinterJobQueueSync : public std::enable_shared_from_this<PrinterJobQueueSync> {
public:
    static constexpr std::chrono::milliseconds debounceDelay{150};

    struct Parts {
        std::shared_ptr<PrinterJobQueueBox> box;
        std::shared_ptr<PrinterJobQueueProjection> projection;
        std::shared_ptr<PrinterJobQueueRetrySchedule> retries;
        std::shared_ptr<PrintCoordinatorService> coordinator;
        std::shared_ptr<const core::Clock> clock;
        std::shared_ptr<core::TimerFactory> timers;
    };

    explicit PrinterJobQueueSync(Parts parts);

    // Starts following the jobs' changes from the event loop's next turn; later calls do nothing.
    void watch();
    // The jobs still to print read again and projected, with the entries waiting here whose
    // job is no longer among them, each read alone; then the box pruned. What it reads
    // follows the tickets waiting, not the jobs kept.
    QCoro::Task<void> synchronizeLive();
    QCoro::Task<void> synchronize(QList<PrintJob> jobs);
    void stop();

private:
    using Self = std::shared_ptr<PrinterJobQueueSync>;

    void listen();
    // Jobs that changed, merged with those still waiting for the debounced synchronisation.
    void scheduleFlush(const QList<PrintJob> &changed);
    QCoro::Task<void> flush();
    QCoro::Task<void> cancelStaleUnprintedJobs(QList<PrintJob> jobs);
    QCoro::Task<void> pruneSentJobs();
    Instant now() const;

    Parts m_p;
    docdb::ListenerRegistration m_subscription;
    bool m_watching = false;
    bool m_stopped = false;
    core::Timer m_debounceTimer;
    QTimer m_listenSoon;
    QHash<QString, PrintJob> m_waitingJobs;
    bool m_running = false;
};

} // namespace printing
