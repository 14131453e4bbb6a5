/*
 * Carries changed print jobs from the coordinator's stream into the local box through the
 * projection. The listener merges each delivery into m_waitingJobs by job id and arms a short
 * timer; flush then drains that map batch by batch through synchronize, one flush at a time.
 * synchronizeLive is a second way in: it reads the live jobs itself, settles waiting box entries
 * they no longer cover, then prunes. Coroutines hold a strong pointer to the object and callbacks
 * a weak one, so it must be owned by a shared_ptr. stop is final: nothing clears m_stopped.
 */
#include "printer_job_queue_sync.h"

#include "features/printing/data/firestore_print_job_store.h"

#include "printer_job_queue_failure.h"

#include <QDebug>

#include <algorithm>

namespace printing {

namespace {

const QString kStaleMessage =
    QStringLiteral("Ticket d'impression trop ancien annule automatiquement pour eviter une reimpression tardive.");

} // namespace

PrinterJobQueueSync::PrinterJobQueueSync(Parts parts) : m_p(std::move(parts)) {}

Instant PrinterJobQueueSync::now() const
{
    return Instant{m_p.clock->nowMicros()};
}

void PrinterJobQueueSync::watch()
{
    // stop leaves this flag set, so a stopped object cannot be started again.
    if (m_watching)
        return;
    m_watching = true;
    // From the event loop's next turn, once the start asking for it is over: the first answer
    // (every job of the last days) is read by the store's worker beside what follows the start,
    // not ahead of the queue being ready. A change made meanwhile is in that answer.
    const std::weak_ptr<PrinterJobQueueSync> weak = weak_from_this();
    m_listenSoon.setSingleShot(true);
    m_listenSoon.setInterval(0);
    // The lambda is kept by a connection of the object's own timer: a strong pointer in it would
    // keep the object alive for ever.
    QObject::connect(&m_listenSoon, &QTimer::timeout, &m_listenSoon, [weak] {
        if (const Self sync = weak.lock(); sync && !sync->m_stopped)
            sync->listen();
    });
    m_listenSoon.start();
}

void PrinterJobQueueSync::listen()
{
    const std::weak_ptr<PrinterJobQueueSync> weak = weak_from_this();
    m_subscription = m_p.coordinator->watchChangedJobs().listen(
        [weak](const QList<PrintJob> &changed) {
            if (const Self sync = weak.lock())
                sync->scheduleFlush(changed);
        },
        [](std::exception_ptr error) { qWarning() << "Print job stream failed:" << describeFailure(error); });
}

// Does not interrupt work under way: flush looks at m_stopped between batches only, and
// synchronizeLive before each single reread, so a batch already in synchronize runs to its end.
void PrinterJobQueueSync::stop()
{
    m_stopped = true;
    m_listenSoon.stop();
    m_debounceTimer.cancel();
    m_waitingJobs.clear();
    m_subscription.remove();
}

void PrinterJobQueueSync::scheduleFlush(const QList<PrintJob> &changed)
{
    if (m_stopped)
        return;
    // The last version delivered for an id replaces the one waiting, so a job changed three times
    // within the delay is synchronised once.
    for (const PrintJob &job : changed)
        m_waitingJobs.insert(job.printJobId, job);
    // Tests the merged map, not the argument: flush passes an empty list to arm the timer for jobs
    // it has put back.
    if (m_waitingJobs.isEmpty())
        return;
    const std::weak_ptr<PrinterJobQueueSync> weak = weak_from_this();
    m_debounceTimer = m_p.timers->singleShot(debounceDelay, [weak] {
        if (const Self sync = weak.lock()) {
            // A QCoro task starts at once and runs on after its Task object is gone. Nobody awaits
            // this one, so flush holds its own strong pointer and logs its failure itself.
            auto flushing = sync->flush();
        }
    });
}

QCoro::Task<void> PrinterJobQueueSync::flush()
{
    const Self self = shared_from_this();
    // Jobs that arrive while a flush is suspended land in m_waitingJobs, and the running loop
    // takes them as its next batch; a second call can leave.
    if (self->m_running)
        co_return;
    self->m_running = true;
    std::exception_ptr failure;
    QHash<QString, PrintJob> batch;
    try {
        while (!self->m_waitingJobs.isEmpty() && !self->m_stopped) {
            // Emptied before the first co_await, so that later arrivals stay apart from this
            // batch. The batch outlives the try block because the failure path needs it.
            batch = std::exchange(self->m_waitingJobs, {});
            QList<PrintJob> jobs = batch.values();
            // A hash gives its values in no useful order; the latest change goes first, so
            // updatedAt 10, 30, 20 becomes 30, 20, 10.
            std::stable_sort(jobs.begin(), jobs.end(),
                             [](const PrintJob &a, const PrintJob &b) { return a.updatedAt > b.updatedAt; });
            auto synchronizing = self->synchronize(jobs);
            co_await synchronizing;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    self->m_running = false;
    if (failure) {
        qWarning() << "Print queue synchronisation failed:" << describeFailure(failure);
        // Only changes are delivered: the failed ones wait for the next, under newer versions.
        const bool changedSince = !self->m_waitingJobs.isEmpty();
        // The whole batch goes back, as it is not known here how far it got; synchronize skips
        // what is already projected. With A and B in the batch and A delivered again meanwhile,
        // only B is put back and A keeps its newer version.
        for (auto it = batch.cbegin(); it != batch.cend(); ++it) {
            if (!self->m_waitingJobs.contains(it.key()))
                self->m_waitingJobs.insert(it.key(), it.value());
        }
        // The newcomers' own timer may have fired while m_running was set and done nothing, so it
        // is armed again. Without newcomers it is not, or a lasting failure would repeat at every
        // delay.
        if (changedSince)
            self->scheduleFlush({});
    }
}

QCoro::Task<void> PrinterJobQueueSync::synchronizeLive()
{
    const Self self = shared_from_this();
    auto reading = self->m_p.coordinator->readLiveJobs();
    const QList<PrintJob> jobs = co_await reading;
    auto synchronizing = self->synchronize(jobs);
    co_await synchronizing;
    // Printed or cancelled while this device did not hear it (away longer than the jobs it
    // follows): each such entry is read once, and its projection leaves the waiting ones.
    QSet<QString> live;
    for (const PrintJob &job : jobs)
        live.insert(job.printJobId);
    QStringList left;
    for (const QString &key : self->m_p.box->unsentKeys()) {
        // A job kept here while the server was away is not in the store yet.
        if (!live.contains(key) && !self->m_p.box->heldJob(key))
            left.append(key);
    }
    left.sort();
    for (const QString &key : std::as_const(left)) {
        // Looked up again because earlier awaits gave the box time to change since the keys were
        // listed.
        const std::optional<PrinterQueuedJob> entry = self->m_p.box->entryFor(key);
        if (!entry || self->m_stopped)
            continue;
        auto rereading = self->m_p.coordinator->getJob(entry->id);
        const std::optional<PrintJob> job = co_await rereading;
        // Only a job that has left these three states is projected here; one the store does not
        // return leaves its entry as it was.
        if (!job || job->status == PrintJobStatus::pending || job->status == PrintJobStatus::claimed
            || job->status == PrintJobStatus::failed)
            continue;
        auto projecting = self->m_p.projection->project(*job);
        co_await projecting;
    }
    auto pruning = self->pruneSentJobs();
    co_await pruning;
}

QCoro::Task<void> PrinterJobQueueSync::synchronize(QList<PrintJob> jobs)
{
    const Self self = shared_from_this();
    auto cancelling = self->cancelStaleUnprintedJobs(jobs);
    co_await cancelling;
    bool runSoon = false;
    for (const PrintJob &job : jobs) {
        // A job still to print whose entry the box's index may hold for sent.
        if (job.status == PrintJobStatus::pending || job.status == PrintJobStatus::claimed
            || job.status == PrintJobStatus::failed)
            self->m_p.box->recheck(job.printJobId);
        if (!self->m_p.projection->isProjected(job)) {
            auto projecting = self->m_p.projection->project(job);
            co_await projecting;
        }
        // One job is enough to ask for an early run: pending, due for a retry, under the limit of
        // automatic attempts and claimed by nobody. A claimedBy made of blanks counts as
        // unclaimed.
        runSoon = runSoon
            || (job.status == PrintJobStatus::pending && shouldAutoRetryPrintJob(job, self->now())
                && job.retryCount < PrinterJobQueueRetrySchedule::maxAutomaticAttempts
                && job.claimedBy.value_or(QString()).trimmed().isEmpty());
    }
    // Called once, after the loop, so that the schedule is refreshed when the jobs are already
    // projected; an empty list reaches it too, with false.
    self->m_p.retries->refresh(runSoon);
}

QCoro::Task<void> PrinterJobQueueSync::cancelStaleUnprintedJobs(QList<PrintJob> jobs)
{
    const Self self = shared_from_this();
    QList<PrintJob> stale;
    for (const PrintJob &job : jobs) {
        if (shouldCancelStaleUnprintedPrintJob(job, self->now()))
            stale.append(job);
    }
    std::stable_sort(stale.begin(), stale.end(),
                     [](const PrintJob &a, const PrintJob &b) { return a.createdAt < b.createdAt; });
    // Oldest first, each read again because it may have been printed while the ones before it were
    // handled. If the store returns none, the listed version serves.
    for (const PrintJob &listed : stale) {
        auto reading = self->m_p.coordinator->getJob(listed.printJobId);
        const PrintJob current = (co_await reading).value_or(listed);
        if (current.status == PrintJobStatus::printed || current.status == PrintJobStatus::cancelled)
            continue;
        const Instant at = self->now();
        // The status is tested again on the stored version, since the job may be printed between
        // the read above and this write; it is then handed back unchanged.
        auto cancelling = self->m_p.coordinator->store()->mutate(current, [at](const PrintJob &stored) {
            if (stored.status == PrintJobStatus::printed)
                return stored;
            return stored.copyWith(at, {.status = PrintJobStatus::cancelled, .lastError = kStaleMessage});
        });
        co_await cancelling;
    }
}

// With no expired key, neither the projection nor the box is touched.
QCoro::Task<void> PrinterJobQueueSync::pruneSentJobs()
{
    const Self self = shared_from_this();
    const QStringList expired = self->m_p.box->expiredKeys(self->now());
    if (expired.isEmpty())
        co_return;
    self->m_p.projection->forget(expired);
    auto removing = self->m_p.box->write({}, expired, kvstore::Persistence::survivesProcessCrash);
    co_await removing;
}

} // namespace printing
