/*
 * Serves the queue's lists to callers and carries out their commands: launch now, cancel, delete,
 * clear, shut down. Lists come from the local box, which is read after ensureStarted has been
 * awaited, while launching and cancelling go through the coordinator that holds the shared jobs. A
 * box entry can lag behind its shared job, so the per-table commands take their candidates from
 * the box and read each job again before acting on it. Removing a sent entry also leaves a hidden
 * marker, which the projection consults so that the entry does not return.
 */
#include "printer_job_queue_service.h"

#include "features/printing/data/firestore_print_job_store.h"

#include <algorithm>

namespace printing {

namespace {

using JobList = QList<PrinterQueuedJob>;

// Most recent first. The sort is stable, so entries with the same updatedAt keep the order the box
// gave them and do not swap places between two snapshots.
void sortByUpdatedDescending(JobList &jobs)
{
    std::stable_sort(jobs.begin(), jobs.end(),
                     [](const PrinterQueuedJob &a, const PrinterQueuedJob &b) { return a.updatedAt > b.updatedAt; });
}

// `concerns`: whether a change of the key may change what the watcher shows.
QCoro::Task<void> startWatching(std::shared_ptr<PrinterJobQueueService> queue, state::StreamSink<JobList> sink,
                                std::shared_ptr<QMetaObject::Connection> connection, std::shared_ptr<bool> closed,
                                std::function<JobList()> snapshot, std::function<kvstore::Box *()> box,
                                std::function<bool(const QString &key)> concerns)
{
    std::exception_ptr failure;
    try {
        auto started = queue->ensureStarted();
        co_await started;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A failed start reaches the watcher as a stream error, and nothing is connected, so this
        // subscription gets no list afterwards.
        sink.addError(failure);
        co_return;
    }
    kvstore::Box *watched = box();
    // The watcher may have unsubscribed while the start was awaited. Its registration then had no
    // connection to cut, so connecting now would leave one that nothing takes down.
    if (*closed || !watched)
        co_return;
    // The first list goes out before connecting, with no suspension point in between. For a
    // table's watcher this call also fills the set of shown keys that `concerns` reads on later
    // changes.
    sink.add(snapshot());
    *connection =
        QObject::connect(watched, &kvstore::Box::changed, watched, [sink, snapshot, concerns](const QString &key) {
            // The box's own index changes with every write, beside the keys the list shows.
            if (key != PrinterJobQueueBox::indexKey && concerns(key))
                sink.add(snapshot());
        });
}

} // namespace

QCoro::Task<QList<PrinterQueuedJob>> PrinterJobQueueService::readJobs()
{
    // Held in the coroutine frame, so the service outlives the wait even if its other owners let
    // go of it. The service must therefore be owned by a shared_ptr.
    const Self self = shared_from_this();
    auto started = self->ensureStarted();
    co_await started;
    co_return self->m_box->snapshot();
}

QCoro::Task<QList<PrinterQueuedJob>> PrinterJobQueueService::readJobsForTable(QString tableId)
{
    const Self self = shared_from_this();
    auto started = self->ensureStarted();
    co_await started;
    JobList jobs = self->m_box->snapshotOfTable(tableId);
    sortByUpdatedDescending(jobs);
    co_return jobs;
}

QCoro::Task<QList<PrinterQueuedJob>> PrinterJobQueueService::readScheduledJobsForTable(QString tableId)
{
    const Self self = shared_from_this();
    auto reading = self->readJobsForTable(tableId);
    JobList jobs = co_await reading;
    const Instant current = self->now();
    // Keeps pending jobs whose time is strictly ahead. At 20:00, a job set for 20:01 stays, while
    // one set for 20:00 counts as due and is dropped, as is a job without a time.
    jobs.removeIf([current](const PrinterQueuedJob &job) {
        return job.status != PrinterQueuedJobStatus::pending || !job.scheduledAt || *job.scheduledAt <= current;
    });
    // Dereferencing scheduledAt is allowed because the filter above removed the entries without
    // one. Soonest first; jobs set for the same time stay in the listing's order, most recently
    // updated first.
    std::stable_sort(jobs.begin(), jobs.end(),
                     [](const PrinterQueuedJob &a, const PrinterQueuedJob &b) { return *a.scheduledAt < *b.scheduledAt; });
    co_return jobs;
}

state::Stream<QList<PrinterQueuedJob>> PrinterJobQueueService::watchJobs()
{
    // The stream holds the service weakly, so an open subscription does not keep a disposed
    // service alive. Once the service is gone a snapshot is an empty list, and a new subscription
    // emits nothing.
    const std::weak_ptr<PrinterJobQueueService> weak = weak_from_this();
    return state::Stream<JobList>([weak](state::StreamSink<JobList> sink) {
        auto connection = std::make_shared<QMetaObject::Connection>();
        auto closed = std::make_shared<bool>(false);
        if (const Self queue = weak.lock()) {
            auto snapshot = [weak] {
                const Self locked = weak.lock();
                return locked ? locked->m_box->snapshot() : JobList();
            };
            auto box = [weak]() -> kvstore::Box * {
                const Self locked = weak.lock();
                return locked ? locked->m_box->store() : nullptr;
            };
            // The task object ends with this block, but a QCoro coroutine starts at once and runs
            // on without it. What it needs is passed by value or through shared pointers for that
            // reason.
            auto watching = startWatching(queue, sink, connection, closed, snapshot, box,
                                          [](const QString &) { return true; });
        }
        // Setting the flag covers a start still under way, when the connection is empty and
        // disconnecting does nothing; disconnecting covers a watcher already connected.
        return docdb::ListenerRegistration([connection, closed] {
            *closed = true;
            QObject::disconnect(*connection);
        });
    });
}

state::Stream<QList<PrinterQueuedJob>> PrinterJobQueueService::watchJobsForTable(QString tableId)
{
    const std::weak_ptr<PrinterJobQueueService> weak = weak_from_this();
    return state::Stream<JobList>([weak, tableId](state::StreamSink<JobList> sink) {
        auto connection = std::make_shared<QMetaObject::Connection>();
        auto closed = std::make_shared<bool>(false);
        if (const Self queue = weak.lock()) {
            // The keys last shown: a change of one of them may take it off the table.
            auto shown = std::make_shared<QSet<QString>>();
            auto snapshot = [weak, tableId, shown] {
                const Self locked = weak.lock();
                if (!locked)
                    return JobList();
                // Replaced at each snapshot. When a job moves from table A to B, its key is still
                // in A's set, so A refreshes and drops it; its later changes no longer concern A.
                const QStringList keys = locked->m_box->keysOfTable(tableId);
                *shown = QSet<QString>(keys.cbegin(), keys.cend());
                JobList jobs = locked->m_box->snapshotOfTable(tableId);
                sortByUpdatedDescending(jobs);
                return jobs;
            };
            auto box = [weak]() -> kvstore::Box * {
                const Self locked = weak.lock();
                return locked ? locked->m_box->store() : nullptr;
            };
            // isOfTable lets in a key that has just joined the table, which the set of shown keys
            // cannot know yet.
            auto concerns = [weak, tableId, shown](const QString &key) {
                const Self locked = weak.lock();
                return locked && (shown->contains(key) || locked->m_box->isOfTable(key, tableId));
            };
            auto watching = startWatching(queue, sink, connection, closed, snapshot, box, concerns);
        }
        return docdb::ListenerRegistration([connection, closed] {
            *closed = true;
            QObject::disconnect(*connection);
        });
    });
}

// Runs the table's scheduled jobs one after another, soonest first, and folds the outcomes into
// one result. With three jobs listed, one cancelled meanwhile and one of the other two printed,
// attempted is 2 and successes 1, so the result is a failure that names the one launched and ends
// with the last failure's message.
QCoro::Task<PrinterConnectionTestResult> PrinterJobQueueService::printScheduledJobsNowForTable(QString tableId)
{
    const Self self = shared_from_this();
    auto listing = self->readScheduledJobsForTable(tableId);
    const JobList scheduled = co_await listing;
    if (scheduled.isEmpty())
        co_return PrinterConnectionTestResult{false, QStringLiteral("Aucune impression programmee a lancer maintenant."),
                                              QStringLiteral("printer_scheduled_job_not_found"), 0};
    int successes = 0;
    int attempted = 0;
    std::optional<PrinterConnectionTestResult> last;
    QString lastFailure;
    for (const PrinterQueuedJob &entry : scheduled) {
        auto reading = self->m_c.coordinator->getJob(entry.id);
        const std::optional<PrintJob> job = co_await reading;
        // The shared job may have been printed or cancelled since the box entry was written. Such
        // a job is passed over and does not count as attempted, so it cannot turn the result into
        // a failure.
        if (!job || job->status == PrintJobStatus::printed || job->status == PrintJobStatus::cancelled)
            continue;
        auto making = self->m_c.coordinator->makeDueNow(*job);
        const PrintJob due = co_await making;
        // Projected before the attempt, so that the box entry already reflects the job as made due
        // while it is being printed.
        auto projecting = self->m_projection->project(due);
        co_await projecting;
        auto attempt = self->attemptJob(due.printJobId, false);
        last = co_await attempt;
        ++attempted;
        if (last->success)
            ++successes;
        else
            lastFailure = last->message;
    }
    // `last` is empty here when all the listed jobs were passed over; otherwise the last attempt's
    // own failure is returned.
    if (successes == 0) {
        if (last)
            co_return *last;
        co_return PrinterConnectionTestResult{false, QStringLiteral("Aucune impression programmee n a pu etre lancee."),
                                              QStringLiteral("printer_scheduled_job_not_printed"), 0};
    }
    // At least one success means at least one attempt, so `last` holds a value from here on.
    if (successes < attempted)
        co_return PrinterConnectionTestResult{
            false,
            QString::number(successes) + QStringLiteral(" impression(s) lancee(s), mais certaines restent a verifier. ")
                + lastFailure,
            last->code, last->attempts};
    const QString message = successes == 1 ? QStringLiteral("Impression programmee lancee maintenant.")
                                           : QString::number(successes)
                                                 + QStringLiteral(" impressions programmees lancees maintenant.");
    co_return PrinterConnectionTestResult{true, message, std::nullopt, last->attempts};
}

QCoro::Task<int> PrinterJobQueueService::cancelScheduledJobsForTable(QString tableId)
{
    const Self self = shared_from_this();
    auto listing = self->readScheduledJobsForTable(tableId);
    const JobList scheduled = co_await listing;
    for (const PrinterQueuedJob &entry : scheduled) {
        auto reading = self->m_c.coordinator->getJob(entry.id);
        const std::optional<PrintJob> job = co_await reading;
        // Checked against the shared job and the present time: one that came due after the listing
        // may already be printing and is left alone.
        if (!job || job->status == PrintJobStatus::printed || job->status == PrintJobStatus::cancelled
            || !job->isScheduledForFuture(self->now()))
            continue;
        auto cancelling = self->m_c.coordinator->cancelJob(*job);
        co_await cancelling;
        // Follows the cancellation, so if cancelJob throws, the entry stays in the list.
        auto removing = self->m_box->removeKey(entry.id);
        co_await removing;
    }
    self->m_retries->refresh();
    co_return int(scheduled.size());
}

QCoro::Task<PrinterConnectionTestResult> PrinterJobQueueService::retryJob(QString jobId)
{
    auto attempt = attemptJob(std::move(jobId), false);
    co_return co_await attempt;
}

QCoro::Task<void> PrinterJobQueueService::deleteJob(QString jobId)
{
    const Self self = shared_from_this();
    auto started = self->ensureStarted();
    co_await started;
    // Known to this device alone while the server is away.
    if (self->m_box->heldJob(jobId)) {
        // The held copy and the plain entry go in one write, and the coordinator is not asked
        // about the job.
        auto forgetting = self->m_box->write({}, {PrinterJobQueueBox::heldPrefix + jobId.trimmed(), jobId},
                                             kvstore::Persistence::durable);
        co_await forgetting;
        self->m_retries->refresh();
        co_return;
    }
    auto reading = self->m_c.coordinator->getJob(jobId);
    const std::optional<PrintJob> job = co_await reading;
    if (job && job->status == PrintJobStatus::printed) {
        // The marker comes before the removal. In the opposite order, a projection of this printed
        // job running between the two waits would put the entry back.
        auto hiding = self->m_box->putMarker(hiddenSentPrefix, jobId, kvstore::Persistence::durable);
        co_await hiding;
        auto removing = self->m_box->removeKey(jobId);
        co_await removing;
        co_return;
    }
    if (job) {
        auto cancelling = self->m_c.coordinator->cancelJob(*job);
        co_await cancelling;
    }
    // Reached also when the coordinator does not know the job; then just the local entry goes.
    auto removing = self->m_box->removeKey(jobId);
    co_await removing;
    self->m_retries->refresh();
}

QCoro::Task<int> PrinterJobQueueService::clearSentJobs()
{
    const Self self = shared_from_this();
    auto reading = self->readJobs();
    const JobList jobs = co_await reading;
    QStringList ids;
    for (const PrinterQueuedJob &job : jobs) {
        if (job.status == PrinterQueuedJobStatus::sent)
            ids.append(job.id);
    }
    // The box may have been closed by dispose while the list was being read.
    if (ids.isEmpty() || !self->m_box->isOpen())
        co_return 0;
    const QString hiddenAt = toLocalIsoText(self->now());
    QVariantMap markers;
    for (const QString &id : ids) {
        // A blank id gets no marker, but its entry is still among the removals below.
        if (!id.trimmed().isEmpty())
            markers.insert(hiddenSentPrefix + id.trimmed(), hiddenAt);
    }
    // Markers and removals share one write: three sent entries give three markers and three
    // removals, and no projection can see an entry gone without its marker.
    auto hiding = self->m_box->write(markers, ids, kvstore::Persistence::durable);
    co_await hiding;
    co_return int(ids.size());
}

QCoro::Task<void> PrinterJobQueueService::dispose()
{
    const Self self = shared_from_this();
    // Nothing in this body suspends, so the whole shutdown is done when the call returns, even if
    // the caller drops the task.
    self->m_disposed = true;
    self->m_retries->stop();
    self->m_startRetryTimer.cancel();
    self->m_sync->stop();
    self->m_attempts = core::SingleFlight<QString, PrinterConnectionTestResult>();
    // Closed after the retries, the start timer and the sync are stopped. A projection still
    // waiting elsewhere finds the box closed and gives up its write.
    self->m_box->close();
    self->m_projection->clear();
    co_return;
}

} // namespace printing
