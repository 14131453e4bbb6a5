#pragma once

#include "printer_job_queue_box.h"

#include <QCoro/QCoroTask>
#include <QHash>

#include <memory>

namespace orders {
class RoomSessionsAccess;
}

namespace printing {

// Keeps each shared print job's entry in the box as the job was last read, and marks the
// order lines of a printed job as sent, once.
class PrinterJobQueueProjection : public std::enable_shared_from_this<PrinterJobQueueProjection> {
public:
    PrinterJobQueueProjection(std::shared_ptr<PrinterJobQueueBox> box, std::shared_ptr<orders::RoomSessionsAccess> orders,
                              std::shared_ptr<const core::Clock> clock);

    // The job's entry is the one last projected from this very job, or a printed job's entry
    // has nothing left to do.
    bool isProjected(const PrintJob &job) const;
    QCoro::Task<void> project(PrintJob job);
    // Jobs projected (not found already projected) since this projection was made.
    int projections() const { return m_projections; }
    // The entries were removed from the box.
    void forget(const QStringList &keys);
    void clear();

private:
    using Self = std::shared_ptr<PrinterJobQueueProjection>;

    // True when the job's reconciled marker is to be written (not when the order is not
    // found: it is tried again).
    QCoro::Task<bool> markPrintedSourceLinesAsSent(PrintJob job, PrinterRole role);
    // The box holds the printed job's entry as its projection would leave it: sent at the
    // job's last change, its lines marked, nothing left to record or hide. Known from the
    // box's indexes: after a restart nothing is remembered here, and the window's first
    // answer repeats every printed job of the last two days.
    bool isSettledInBox(const PrintJob &job) const;
    Instant now() const;

    std::shared_ptr<PrinterJobQueueBox> m_box;
    std::shared_ptr<orders::RoomSessionsAccess> m_orders;
    std::shared_ptr<const core::Clock> m_clock;
    // A digest of the job each entry was last projected from, not the job: an unchanged job
    // costs no projection, and the jobs of the last two days are not kept decoded twice.
    QHash<QString, size_t> m_projected;
    int m_projections = 0;
};

} // namespace printing
