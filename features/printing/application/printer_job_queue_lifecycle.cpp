#include "printer_job_queue_service.h"

#include "printer_job_queue_failure.h"

#include "features/printing/domain/box_value.h"

#include <QDebug>

#include <algorithm>

namespace printing {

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
    qWarning() << "Print queue start failed:" << describeFailure(failure);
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
    if (!self->m_box->isOpen()) {
        // The retry timer is only set while the box is open, so always after this.
        const std::weak_ptr<PrinterJobQueueService> weak = self;
        self->m_retries->setPass([weak] {
            if (const Self queue = weak.lock()) {
                auto pass = queue->runRetryPass();
            }
        });
        auto opening = self->m_c.boxes->openBox(boxName);
        self->m_box->open(co_await opening);
    }
    // A device restarted with tickets on paper and unrecorded: their claims lapse while the
    // first read runs (slow on a shaky link, and it may fail at once).
    auto recording = self->recordTicketsOnPaper(true);
    co_await recording;
    // Tried again beside the rest of the start while any is left.
    if (self->hasTicketsOnPaper())
        self->m_retries->refresh(true);
    auto synchronizing = self->m_sync->synchronizeLive();
    co_await synchronizing;
    // After the read of the tickets to print, which would otherwise wait behind the first
    // answer of the last days' jobs; a change made meanwhile is in that answer.
    self->m_sync->watch();
    self->m_retries->refresh(true);
}

QCoro::Task<void> PrinterJobQueueService::runRetryPass()
{
    const Self self = shared_from_this();
    if (self->m_retryRunning || !self->m_start || !self->m_start->isSettled()) {
        // A pass busy with other tickets (a stalled printer holds it a whole connection timeout
        // per ticket), or a start still reading the jobs, must not hold back the records of
        // tickets already on paper: their claims lapse meanwhile and a peer prints them again.
        // A failed start is tried again by its own timer.
        auto recording = self->recordTicketsOnPaperAside();
        co_await recording;
        co_return;
    }
    try {
        auto pass = self->processPendingJobs();
        co_await pass;
    } catch (...) {
        qWarning() << "Print queue retry pass failed:" << describeFailure(std::current_exception());
        // The timer forgot itself when it fired: without a next pass, a ticket waiting here (or
        // sent and not yet recorded) would wait for some other change to wake the queue.
        if (!self->m_disposed && self->m_retries)
            self->m_retries->refresh(false);
    }
}

QCoro::Task<void> PrinterJobQueueService::recordTicketsOnPaperAside()
{
    const Self self = shared_from_this();
    if (self->m_recordingAside || !self->m_box->isOpen())
        co_return;
    self->m_recordingAside = true;
    // Still starting: the attempts would wait for the start, whose read of the jobs may
    // outlast the claims.
    const bool starting = !self->m_start || !self->m_start->isSettled();
    try {
        auto recording = self->recordTicketsOnPaper(starting);
        co_await recording;
        self->m_lastAsideFailure.clear();
    } catch (...) {
        const QString failure = describeFailure(std::current_exception());
        if (failure != self->m_lastAsideFailure)
            qWarning() << "Print queue records left for the next pass:" << failure;
        self->m_lastAsideFailure = failure;
    }
    self->m_recordingAside = false;
    // Tried again soon while any is left: the server may be back for a few seconds only.
    if (!self->m_disposed && self->m_retries && self->hasTicketsOnPaper())
        self->m_retries->refresh(true);
}

bool PrinterJobQueueService::hasTicketsOnPaper() const
{
    const QSet<QString> &unsent = m_box->unsentKeys();
    return std::any_of(unsent.cbegin(), unsent.cend(), [this](const QString &key) {
        const std::optional<PrinterQueuedJob> entry = m_box->entryFor(key);
        return entry && isOnPaperUnrecorded(entry->id);
    });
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
        // First of all, as the link may break again after a few writes: a claim lapsing
        // before its ticket's record hands the ticket to a peer, which prints it again.
        auto recording = self->recordTicketsOnPaper();
        co_await recording;
        // Tickets kept here while the server was away: once it is back, the store has them
        // before any device could schedule the same ticket again.
        auto handing = self->handHeldJobsToStore();
        co_await handing;
        auto synchronizing = self->m_sync->synchronizeLive();
        co_await synchronizing;
        if (self->m_box->isOpen()) {
            // A sent entry is never retried; the keys in the box's order, as ties of creation keep it.
            QStringList unsent(self->m_box->unsentKeys().cbegin(), self->m_box->unsentKeys().cend());
            unsent.sort();
            for (const QString &key : std::as_const(unsent)) {
                if (const auto entry = self->m_box->entryFor(key))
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
    // Tickets already on paper wait only for their record, and a claim lapsing first hands
    // them to a peer that prints them again: recorded before anything else, as the link may
    // break again after a few writes.
    std::stable_partition(keys.begin(), keys.end(), [&self](const auto &key) {
        return self->isOnPaperUnrecorded(key.first);
    });

    for (const auto &[key, createdAt] : keys) {
        if (self->m_disposed || !self->m_box->isOpen())
            break;
        const std::optional<PrinterQueuedJob> entry = self->m_box->entryFor(key);
        if (!entry || !self->m_retries->isRetryable(*entry))
            continue;
        const QVariant raw = self->m_box->get(key);
        const QString id = entry->id;
        std::optional<QString> invalidType;
        try {
            auto attempt = self->attemptJob(id, true);
            co_await attempt;
        } catch (...) {
            // The store out of reach says nothing of the entry: the next pass tries it again,
            // where failing it as invalid would spend one of its automatic attempts.
            if (isStoreOutOfReach(std::current_exception()))
                qWarning() << "Print queue entry left for the next pass:" << describeFailure(std::current_exception());
            else
                invalidType = failureTypeName(std::current_exception());
        }
        // A ticket this device sent waits for its record: failing the job would hand it to
        // another device, which would print it a second time.
        if (!invalidType || self->isOnPaperUnrecorded(id))
            continue;
        try {
            auto marking = self->markInvalidQueueJobAsFailed(*invalidType, id, raw, key);
            co_await marking;
        } catch (...) {
            qWarning() << "Print queue entry could not be marked invalid:" << describeFailure(std::current_exception());
        }
    }
    self->m_retries->refresh(false);
    self->m_retryRunning = false;
}

QCoro::Task<void> PrinterJobQueueService::recordTicketsOnPaper(bool whileStarting)
{
    const Self self = shared_from_this();
    if (!self->m_box->isOpen())
        co_return;
    QList<std::pair<QString, Instant>> onPaper;
    for (const QString &key : self->m_box->unsentKeys()) {
        const std::optional<PrinterQueuedJob> entry = self->m_box->entryFor(key);
        if (entry && self->isOnPaperUnrecorded(entry->id))
            onPaper.append({entry->id, entry->createdAt});
    }
    std::stable_sort(onPaper.begin(), onPaper.end(), [](const auto &a, const auto &b) { return a.second < b.second; });
    for (const auto &[id, createdAt] : onPaper) {
        if (self->m_disposed || !self->m_box->isOpen())
            break;
        try {
            // While starting, a flight of the same job may be waiting for this very start.
            auto attempt = whileStarting ? self->attemptStartedJob(id, true, std::nullopt) : self->attemptJob(id, true);
            co_await attempt;
        } catch (...) {
            qWarning() << "Print queue entry left for the next pass:" << describeFailure(std::current_exception());
        }
    }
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
            auto projecting = self->m_projection->project(recorded);
            co_await projecting;
            co_return;
        }
    }
    if (!self->m_box->isOpen())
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
