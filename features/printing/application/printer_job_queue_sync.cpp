#include "printer_job_queue_service.h"

#include "features/printing/domain/box_value.h"

#include <QDebug>

#include <algorithm>
#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

namespace printing {

namespace {

const QString kStaleMessage =
    QStringLiteral("Ticket d'impression trop ancien annule automatiquement pour eviter une reimpression tardive.");

QString describe(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("erreur inconnue");
    }
}

QString errorTypeName(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        const char *mangled = typeid(e).name();
        int status = 0;
        char *readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
        const QString name = QString::fromLatin1(status == 0 && readable ? readable : mangled);
        std::free(readable);
        return name;
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

} // namespace

QCoro::Task<void> PrinterJobQueueService::ensureStarted()
{
    const Self self = shared_from_this();
    if (self->m_start) {
        const core::Deferred<void> start = *self->m_start;
        co_await start;
        co_return;
    }
    // Kept before the start runs: a start failing at once forgets m_start before returning.
    const core::Deferred<void> start = self->m_start.emplace();
    auto starting = self->startOrForget(start);
    co_await start;
}

QCoro::Task<void> PrinterJobQueueService::startOrForget(core::Deferred<void> start)
{
    const Self self = shared_from_this();
    std::exception_ptr failure;
    try {
        auto initializing = self->initialize();
        co_await initializing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        start.setValue();
        co_return;
    }
    // The store out of reach at start (a device restarted while its server is down) must not
    // leave the queue unstarted for good: the next use starts it again, and so does a timer,
    // for the tickets already waiting.
    qWarning() << "Print queue start failed:" << describe(failure);
    self->m_start.reset();
    if (!self->m_disposed) {
        const std::weak_ptr<PrinterJobQueueService> weak = self;
        self->m_startRetryTimer = self->m_c.timers->singleShot(retryDelay, [weak] {
            if (const Self queue = weak.lock()) {
                auto starting = queue->startInBackground();
            }
        });
    }
    start.setError(failure);
}

QCoro::Task<void> PrinterJobQueueService::startInBackground()
{
    const Self self = shared_from_this();
    try {
        auto starting = self->ensureStarted();
        co_await starting;
    } catch (...) {
        // Told by startOrForget, which tries again.
    }
}

QCoro::Task<void> PrinterJobQueueService::initialize()
{
    const Self self = shared_from_this();
    // A start tried again after a failure keeps what the failed one already set up.
    if (!self->m_box) {
        auto opening = self->m_c.boxes->openBox(boxName);
        self->m_box = co_await opening;
        self->watchBoxChanges();
    }
    if (!self->m_watchingJobs) {
        const std::weak_ptr<PrinterJobQueueService> weak = self;
        self->m_subscription = self->m_c.coordinator->watchChangedJobs().listen(
            [weak](const QList<PrintJob> &changed) {
                if (const Self queue = weak.lock())
                    queue->scheduleProjectedJobsSync(changed);
            },
            [](std::exception_ptr error) { qWarning() << "Print job stream failed:" << describe(error); });
        self->m_watchingJobs = true;
    }
    auto reading = self->m_c.coordinator->readJobs();
    const QList<PrintJob> jobs = co_await reading;
    auto synchronizing = self->synchronizeProjectedJobs(jobs);
    co_await synchronizing;
    auto pruning = self->pruneSentJobs();
    co_await pruning;
    self->refreshRetrySchedule(true);
}

void PrinterJobQueueService::scheduleProjectedJobsSync(const QList<PrintJob> &changed)
{
    if (m_disposed)
        return;
    for (const PrintJob &job : changed)
        m_waitingJobs.insert(job.printJobId, job);
    if (m_waitingJobs.isEmpty())
        return;
    const std::weak_ptr<PrinterJobQueueService> weak = weak_from_this();
    m_debounceTimer = m_c.timers->singleShot(debounceDelay, [weak] {
        if (const Self queue = weak.lock()) {
            auto flushing = queue->flushProjectedJobsSync();
        }
    });
}

QCoro::Task<void> PrinterJobQueueService::flushProjectedJobsSync()
{
    const Self self = shared_from_this();
    if (self->m_syncRunning)
        co_return;
    self->m_syncRunning = true;
    std::exception_ptr failure;
    QHash<QString, PrintJob> batch;
    try {
        while (!self->m_waitingJobs.isEmpty() && !self->m_disposed) {
            batch = std::exchange(self->m_waitingJobs, {});
            QList<PrintJob> jobs = batch.values();
            std::stable_sort(jobs.begin(), jobs.end(),
                             [](const PrintJob &a, const PrintJob &b) { return a.updatedAt > b.updatedAt; });
            auto synchronizing = self->synchronizeProjectedJobs(jobs);
            co_await synchronizing;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    self->m_syncRunning = false;
    if (failure) {
        qWarning() << "Print queue synchronisation failed:" << describe(failure);
        // Only changes are delivered: the failed ones wait for the next, under newer versions.
        const bool changedSince = !self->m_waitingJobs.isEmpty();
        for (auto it = batch.cbegin(); it != batch.cend(); ++it) {
            if (!self->m_waitingJobs.contains(it.key()))
                self->m_waitingJobs.insert(it.key(), it.value());
        }
        if (changedSince)
            self->scheduleProjectedJobsSync({});
    }
}

QCoro::Task<void> PrinterJobQueueService::synchronizeProjectedJobs(QList<PrintJob> jobs)
{
    const Self self = shared_from_this();
    auto cancelling = self->cancelStaleUnprintedJobs(jobs);
    co_await cancelling;
    bool runSoon = false;
    for (const PrintJob &job : jobs) {
        if (!self->isProjected(job)) {
            auto projecting = self->syncProjectionForPrintJob(job);
            co_await projecting;
        }
        runSoon = runSoon
            || (job.status == PrintJobStatus::pending && shouldAutoRetryPrintJob(job, self->now())
                && job.retryCount < maxAutomaticAttempts && job.claimedBy.value_or(QString()).trimmed().isEmpty());
    }
    self->refreshRetrySchedule(runSoon);
}

QCoro::Task<void> PrinterJobQueueService::cancelStaleUnprintedJobs(QList<PrintJob> jobs)
{
    const Self self = shared_from_this();
    QList<PrintJob> stale;
    for (const PrintJob &job : jobs) {
        if (shouldCancelStaleUnprintedPrintJob(job, self->now()))
            stale.append(job);
    }
    std::stable_sort(stale.begin(), stale.end(),
                     [](const PrintJob &a, const PrintJob &b) { return a.createdAt < b.createdAt; });
    for (const PrintJob &listed : stale) {
        auto reading = self->m_c.coordinator->getJob(listed.printJobId);
        const PrintJob current = (co_await reading).value_or(listed);
        if (current.status == PrintJobStatus::printed || current.status == PrintJobStatus::cancelled)
            continue;
        const Instant at = self->now();
        auto cancelling = self->m_c.coordinator->store()->mutate(current, [at](const PrintJob &stored) {
            if (stored.status == PrintJobStatus::printed)
                return stored;
            return stored.copyWith(at, {.status = PrintJobStatus::cancelled, .lastError = kStaleMessage});
        });
        co_await cancelling;
    }
}

QCoro::Task<void> PrinterJobQueueService::pruneSentJobs()
{
    const Self self = shared_from_this();
    if (!self->m_box)
        co_return;
    const qint64 nowMicros = self->now().micros;
    const qint64 printedCutOff = nowMicros - sentRetentionMicros;
    const qint64 markerCutOff = nowMicros - markerRetentionMicros;
    QStringList doomed;
    for (const QString &key : self->m_box->keys()) {
        if (key.startsWith(hiddenSentPrefix) || key.startsWith(reconciledPrefix) || key.startsWith(sentUnconfirmedPrefix)) {
            const std::optional<Instant> written = self->decodedKey(key).markerWrittenAt;
            if (!written || written->micros < markerCutOff)
                doomed.append(key);
        } else if (const auto entry = self->entryFor(key)) {
            if (entry->status == PrinterQueuedJobStatus::sent && entry->updatedAt.micros <= printedCutOff)
                doomed.append(key);
        }
    }
    if (doomed.isEmpty())
        co_return;
    for (const QString &key : doomed)
        self->m_projected.remove(key);
    auto removing = self->m_box->write({}, doomed, kvstore::Persistence::survivesProcessCrash);
    co_await removing;
}

bool PrinterJobQueueService::isRetryableEntry(const PrinterQueuedJob &entry) const
{
    // A claim still held is no failure: a device killed while printing a manual retry of a
    // ticket past its automatic attempts must resume it once restarted (or a peer take it
    // once the claim lapses), else it stays claimed and blocks its table for good.
    const bool claimHeld = entry.status == PrinterQueuedJobStatus::pending && entry.deviceId.has_value();
    return (claimHeld || entry.attempts < maxAutomaticAttempts) && shouldAutoRetryPrintJob(entry.asPrintJob(), now());
}

void PrinterJobQueueService::refreshRetrySchedule(bool runSoon)
{
    m_retryTimer.cancel();
    if (m_disposed || !m_box)
        return;
    bool retryable = false;
    std::optional<Instant> earliest;
    const Instant current = now();
    for (const QString &key : std::as_const(m_unsentKeys)) {
        const std::optional<PrinterQueuedJob> found = entryFor(key);
        if (!found)
            continue;
        const PrinterQueuedJob &entry = *found;
        if (isRetryableEntry(entry)) {
            retryable = true;
            break;
        }
        if (entry.status == PrinterQueuedJobStatus::pending && entry.attempts < maxAutomaticAttempts
            && entry.scheduledAt && *entry.scheduledAt > current && (!earliest || *entry.scheduledAt < *earliest))
            earliest = entry.scheduledAt;
    }
    std::chrono::milliseconds delay;
    if (retryable) {
        delay = runSoon ? shortRetryDelay : retryDelay;
    } else if (earliest) {
        // Rounded up so that the pass finds the job due.
        const qint64 micros = earliest->micros - current.micros;
        delay = micros <= 0 ? shortRetryDelay : std::chrono::milliseconds((micros + 999) / 1000);
    } else {
        return;
    }
    const std::weak_ptr<PrinterJobQueueService> weak = weak_from_this();
    m_retryTimer = m_c.timers->singleShot(delay, [weak] {
        if (const Self queue = weak.lock()) {
            queue->m_retryTimer = core::Timer();
            auto pass = queue->runRetryPass();
        }
    });
}

QCoro::Task<void> PrinterJobQueueService::runRetryPass()
{
    try {
        auto pass = processPendingJobs();
        co_await pass;
    } catch (...) {
        qWarning() << "Print queue retry pass failed:" << describe(std::current_exception());
    }
}

QCoro::Task<void> PrinterJobQueueService::processPendingJobs()
{
    const Self self = shared_from_this();
    if (self->m_retryRunning)
        co_return;
    self->m_retryRunning = true;
    QList<std::pair<QString, Instant>> keys;
    std::exception_ptr failure;
    try {
        auto started = self->ensureStarted();
        co_await started;
        auto reading = self->m_c.coordinator->readJobs();
        const QList<PrintJob> jobs = co_await reading;
        auto synchronizing = self->synchronizeProjectedJobs(jobs);
        co_await synchronizing;
        auto pruning = self->pruneSentJobs();
        co_await pruning;
        if (self->m_box) {
            // A sent entry is never retried; the keys in the box's order, as ties of creation keep it.
            QStringList unsent(self->m_unsentKeys.cbegin(), self->m_unsentKeys.cend());
            unsent.sort();
            for (const QString &key : std::as_const(unsent)) {
                if (const auto entry = self->entryFor(key))
                    keys.append({key, entry->createdAt});
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        self->m_retryRunning = false;
        std::rethrow_exception(failure);
    }
    std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.second < b.second; });

    for (const auto &[key, createdAt] : keys) {
        if (self->m_disposed || !self->m_box)
            break;
        const std::optional<PrinterQueuedJob> entry = self->entryFor(key);
        if (!entry || !self->isRetryableEntry(*entry))
            continue;
        const QVariant raw = self->m_box->get(key);
        const QString id = entry->id;
        std::optional<QString> invalidType;
        try {
            auto attempt = self->attemptJob(id, true);
            co_await attempt;
        } catch (...) {
            invalidType = errorTypeName(std::current_exception());
        }
        // A ticket this device sent waits for its record: failing the job would hand it to
        // another device, which would print it a second time.
        if (!invalidType || self->hasMarker(sentUnconfirmedPrefix, id))
            continue;
        try {
            auto marking = self->markInvalidQueueJobAsFailed(*invalidType, id, raw, key);
            co_await marking;
        } catch (...) {
            qWarning() << "Print queue entry could not be marked invalid:" << describe(std::current_exception());
        }
    }
    self->refreshRetrySchedule(false);
    self->m_retryRunning = false;
}

QCoro::Task<void> PrinterJobQueueService::markInvalidQueueJobAsFailed(QString errorType, QString id, QVariant raw,
                                                                      QString boxKey)
{
    const Self self = shared_from_this();
    const QString message =
        QStringLiteral("Job d'impression invalide. Payload mal forme ou incompatible (") + errorType + QStringLiteral(").");
    const QString trimmed = id.trimmed();
    if (!trimmed.isEmpty()) {
        auto reading = self->m_c.coordinator->getJob(trimmed);
        const std::optional<PrintJob> job = co_await reading;
        if (job) {
            auto failing = self->m_c.coordinator->markFailed(*job, message);
            const PrintJob recorded = co_await failing;
            auto projecting = self->syncProjectionForPrintJob(recorded);
            co_await projecting;
            co_return;
        }
    }
    if (!self->m_box)
        co_return;
    QVariantMap entry = raw.toMap();
    const docdb::Value attempts = fromBoxValue(entry.value(QStringLiteral("attempts")));
    const qint64 previous = PrinterQueuedJob::fromMap({{QStringLiteral("attempts"), attempts}}, QString(), self->now()).attempts;
    for (const QString &key : {QStringLiteral("id"), QStringLiteral("printJobId"), QStringLiteral("relayJobKey")})
        entry.insert(key, trimmed);
    entry.insert(QStringLiteral("updatedAt"), toLocalIsoText(self->now()));
    entry.insert(QStringLiteral("attempts"), QVariant::fromValue<qlonglong>(previous + 1));
    entry.insert(QStringLiteral("status"), QStringLiteral("failed"));
    entry.insert(QStringLiteral("lastMessage"), message);
    auto writing = self->m_box->put(boxKey, entry);
    co_await writing;
}

} // namespace printing
