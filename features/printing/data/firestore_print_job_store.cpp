/*
 * Reads, follows and writes the print jobs of one restaurant in a document store. Documents become
 * jobs in fromSnapshot, which also feeds the decoder and the record of jobs stored without line
 * ids; copies of the store share both. Writes run as transactions that read the stored job, decide
 * from it and set the whole document through canonicalMap, whose server stamp is what the follow's
 * queries filter on. A follow reads the window by pages, then listens from shortly before the
 * latest stamp; its snapshots are decoded in watchJobChanges and reduced to plain lists in
 * watchChangedJobs.
 */
#include "firestore_print_job_store.h"

#include "core/session/document_watch.h"
#include "core/time/clock.h"
#include "platform/docdb/document_path.h"
#include "platform/docdb/server_reach.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace printing {

namespace {

// Every status a job has until it is printed or cancelled.
const std::array<PrintJobStatus, 3> kLiveStatuses{PrintJobStatus::pending, PrintJobStatus::claimed,
                                                 PrintJobStatus::failed};

// A commit stamped before another can become visible after it (the server plans several at
// once): the listen that follows the pages starts this long before the latest stamp read.
constexpr qint64 kLateCommitMicros = 5 * 60 * kMicrosPerSecond;
// The listen starts again from its latest stamp once it covers this long: what a connection
// back after a long absence is answered again stays a fraction of a day, whatever the rush.
constexpr qint64 kListenRollMicros = 30 * 60 * kMicrosPerSecond;

// Follows the jobs of the window: first read page by page, then listened to from the latest
// stamp read. However many jobs the window holds, no answer grows past a page or the last
// half hour, and what the device holds stays a few days of jobs.
struct WindowFollow : std::enable_shared_from_this<WindowFollow> {
    std::shared_ptr<docdb::DocumentStore> store;
    ChangedJobPages::ChangedSince changedSince;
    // The window's start now; jobs decoded before it are forgotten.
    std::function<Instant()> windowStart;
    state::StreamSink<docdb::QuerySnapshot> sink;
    docdb::ListenerRegistration current;
    // Told once: whether the first answer, every job of the window, went through the sink
    // from the store (false: from a cache of it, or the follow ended without one).
    std::function<void(bool whole)> firstAnswer;
    // Lower bound of the listen in force: heard measures the roll from it, and failed reads again
    // by pages from it.
    Instant listenStart;
    // Highest stamp met by unseen, empty until a document carries one. It never goes back, and the
    // listens after the pages and after a roll start from it.
    std::optional<qint64> lastStamp;
    // The stamp of each job passed on lately: a listen started again answers them once more.
    QHash<QString, qint64> passedOn;
    // Once something went through the sink, pass drops empty snapshots. The first goes out even
    // when empty, so a follower of an empty window still gets an answer.
    bool passedAny = false;
    // Up while readPages runs: it turns away a second page read and keeps heard from rolling the
    // listen meanwhile.
    bool paging = false;
    bool stopped = false;

    WindowFollow(std::shared_ptr<docdb::DocumentStore> documents, ChangedJobPages::ChangedSince since,
                 std::function<Instant()> start, state::StreamSink<docdb::QuerySnapshot> out,
                 std::function<void(bool whole)> answered)
        : store(std::move(documents)), changedSince(std::move(since)), windowStart(std::move(start)),
          sink(std::move(out)), firstAnswer(std::move(answered))
    {
    }
    // Someone may be waiting for the first answer, so a follow dropped before it says so here.
    // When it was told already, this does nothing.
    ~WindowFollow() { tellFirstAnswer(false); }

    // Asked again after each await and at the start of each callback, since the follower may have
    // left in between.
    bool ended() const { return stopped || sink.isClosed(); }

    void stop()
    {
        // Raised before the listen is removed, so a page read still in flight finds the follow
        // ended when it resumes. The first answer is not told here but by the destructor, once the
        // last owner lets go.
        stopped = true;
        current.remove();
    }

    void tellFirstAnswer(bool whole)
    {
        // The callback is taken out before it is called, so a call made from within it, or any
        // later one, finds nothing left to tell.
        if (const auto told = std::exchange(firstAnswer, nullptr))
            told(whole);
    }

    // The documents not passed on yet at their stamp, noting the latest stamp.
    QList<docdb::DocumentSnapshot> unseen(const QList<docdb::DocumentSnapshot> &documents)
    {
        QList<docdb::DocumentSnapshot> fresh;
        fresh.reserve(documents.size());
        for (const docdb::DocumentSnapshot &document : documents) {
            const std::optional<qint64> stamp = ChangedJobPages::stampOf(document);
            // A document without a stamp cannot be recognised as a repeat, so it is passed on each
            // time it is answered.
            if (stamp) {
                const auto passed = passedOn.constFind(document.id());
                // A job passed on at stamp 100 and answered again at 100 is skipped; answered at
                // 140 it is a new change and goes through, and 140 becomes its noted stamp.
                if (passed != passedOn.cend() && *passed == *stamp)
                    continue;
                passedOn.insert(document.id(), *stamp);
                // Compared rather than simply assigned, so a lower stamp coming later cannot move
                // the start of the next listen back.
                if (!lastStamp || *stamp > *lastStamp)
                    lastStamp = stamp;
            }
            fresh.append(document);
        }
        return fresh;
    }

    void pass(docdb::QuerySnapshot snapshot)
    {
        if (passedAny && snapshot.changedDocs.isEmpty() && snapshot.leftPaths.isEmpty())
            return;
        passedAny = true;
        sink.add(snapshot);
    }

    void forgetPassedBefore(qint64 stamp)
    {
        // The listen about to start asks for stamps at or after this one, so older entries can no
        // longer be repeated by it. An entry at exactly this stamp stays, because the query
        // includes it.
        passedOn.removeIf([stamp](const auto &entry) { return entry.value() < stamp; });
    }

    // `again`: after the listen's answer was refused as too large.
    static QCoro::Task<void> readPages(std::shared_ptr<WindowFollow> follow, Instant from, bool again = false)
    {
        // The shared pointer is a parameter held in the coroutine's frame, so the follow outlives
        // each await below even if its registration is dropped.
        if (follow->paging)
            co_return;
        follow->paging = true;
        ChangedJobPages pages(follow->store, follow->changedSince, from);
        try {
            while (!pages.done()) {
                auto reading = pages.next();
                QList<docdb::DocumentSnapshot> page = co_await reading;
                if (follow->ended())
                    co_return;
                // A page answered from the cache is not passed on: the listen started below covers
                // the whole range from the beginning instead.
                if (pages.fromCache())
                    break;
                // A page whose jobs were all passed on before gives an empty snapshot, which pass
                // lets through only as the very first.
                docdb::QuerySnapshot snapshot;
                snapshot.changedDocs = follow->unseen(page);
                follow->pass(std::move(snapshot));
            }
        } catch (const docdb::CloudError &error) {
            follow->paging = false;
            if (follow->ended())
                co_return;
            // The listen over this same range was just refused as too large, so going back to it
            // would start the same round again. The error goes to the follower and the wait for
            // the first answer ends.
            if (again) {
                follow->sink.addError(error);
                follow->tellFirstAnswer(false);
            } else {
                // The store could not read now: the listen hears the window once it can.
                follow->listen(from);
            }
            co_return;
        }
        // Lowered before the listen starts: left up, it would keep heard from ever rolling the
        // listen and make the page read asked by failed return at once.
        follow->paging = false;
        if (follow->ended())
            co_return;
        if (pages.fromCache()) {
            // Away from the server: its cache answers the whole window, then the server does.
            follow->listen(from);
            co_return;
        }
        // Reached only when the pages ran to their end without a cached one, so the window counts
        // as whole before the listen has answered anything.
        follow->tellFirstAnswer(true);
        // With a window starting at minute 0 and a latest stamp at minute 200, the listen starts
        // at minute 195, and passedOn filters out the jobs of those five minutes answered twice.
        // With a latest stamp at minute 3 the maximum keeps the start at 0, not at -2. Without any
        // stamp it starts where the pages did.
        follow->listen(follow->lastStamp ? Instant{std::max(from.micros, *follow->lastStamp - kLateCommitMicros)}
                                         : from);
    }

    // Needs an owning shared_ptr already in place for shared_from_this, so it cannot move into the
    // constructor. The task is not kept: a QCoro coroutine starts at once and runs on without it.
    void start() { readPages(shared_from_this(), windowStart()); }

    void listen(Instant from)
    {
        // Set before the listen opens, so that its callbacks measure against the new start and not
        // the previous one.
        listenStart = from;
        forgetPassedBefore(from.micros);
        // The callbacks hold the follow weakly: they do not keep it alive, and one arriving after
        // it is gone does nothing.
        const std::weak_ptr<WindowFollow> weak = weak_from_this();
        // Changes only: the stores keep the window's paths, not its jobs, and each change
        // passes that one job on. The new listen's first answer is read after the old one
        // ends: it holds every change made meanwhile.
        docdb::ListenerRegistration next = store->listenQuery(
            changedSince(from), docdb::ListenOptions{.includeMetadataChanges = false, .changesOnly = true},
            [weak](const docdb::QuerySnapshot &snapshot) {
                if (const auto follow = weak.lock())
                    follow->heard(snapshot);
            },
            [weak](const docdb::CloudError &error) {
                if (const auto follow = weak.lock())
                    follow->failed(error);
            });
        current = std::move(next);
    }

    void failed(const docdb::CloudError &error)
    {
        if (ended())
            return;
        if (error.code() == docdb::codes::resourceExhausted) {
            // What the listen covers outgrew one answer (a connection back after a long
            // absence): read again by pages, then listened to from their end.
            current.remove();
            readPages(shared_from_this(), listenStart, true);
            return;
        }
        // Other errors are handed on without a retry here. A look-up waiting for the window is
        // released with false and then reads the pages itself.
        sink.addError(error);
        tellFirstAnswer(false);
    }

    void heard(const docdb::QuerySnapshot &snapshot)
    {
        if (ended())
            return;
        docdb::QuerySnapshot passed;
        passed.metadata = snapshot.metadata;
        passed.changedDocs = unseen(snapshot.changedDocs);
        passed.leftPaths = snapshot.leftPaths;
        // passedOn is keyed by document id, the last part of the path:
        // restaurants/r1/print_jobs/j7 gives j7. Forgetting its stamp lets the job through again
        // should it come back unchanged.
        for (const QString &path : snapshot.leftPaths)
            passedOn.remove(path.section(QLatin1Char('/'), -1));
        pass(std::move(passed));
        // Has an effect only when the pages did not tell already, because they came from the cache
        // or failed. A cached answer then counts as not whole, and a later server answer does not
        // change that.
        tellFirstAnswer(!snapshot.metadata.isFromCache);
        // Passing the snapshot on runs the follower's code, which may have ended the follow, so
        // this is asked a second time.
        if (ended() || paging || !lastStamp)
            return;
        // A listen from minute 195 rolls when a stamp passes minute 225: at 226 it covers 31
        // minutes, and the new one starts at 221. That one rolls past minute 251, so rolls lie
        // about 25 minutes of stamps apart, the other five being the overlap.
        if (*lastStamp - listenStart.micros > kListenRollMicros) {
            // Called for its effect, not its result: the callable given by followWindow makes the
            // decoder forget the jobs that have slipped out of the window.
            windowStart();
            listen(Instant{*lastStamp - kLateCommitMicros});
        }
    }
};

} // namespace

FirestorePrintJobStore::FirestorePrintJobStore(std::shared_ptr<docdb::DocumentStore> store, QString restaurantId,
                                               std::shared_ptr<const core::Clock> clock)
    : m_store(std::move(store)), m_restaurantId(std::move(restaurantId)), m_clock(std::move(clock))
{
}

bool FirestorePrintJobStore::reachesServer() const
{
    return docdb::reachesServerNow(*m_store);
}

QString FirestorePrintJobStore::collectionPath() const
{
    const QString restaurant = docdb::paths::child(QStringLiteral("restaurants"), m_restaurantId);
    return docdb::paths::child(restaurant, QStringLiteral("print_jobs"));
}

QString FirestorePrintJobStore::jobPath(const QString &id) const
{
    return docdb::paths::child(collectionPath(), id);
}

Instant FirestorePrintJobStore::now() const
{
    return Instant{m_clock->nowMicros()};
}

// The transactions below write through this map. A document written without updatedAtServer would
// not match changedSinceQuery, so followers would not hear of the change.
docdb::Map FirestorePrintJobStore::canonicalMap(const PrintJob &job) const
{
    docdb::Map map = job.toMap();
    map.insert(QStringLiteral("restaurantId"), m_restaurantId);
    map.insert(QStringLiteral("updatedAtServer"), docdb::Value::serverTimestamp());
    return map;
}

PrintJob FirestorePrintJobStore::fromSnapshot(const docdb::DocumentSnapshot &snapshot) const
{
    docdb::Map data = snapshot.data;
    // A document stored without its own id field takes the document's id, so the decoded job can
    // still be addressed.
    if (!data.contains(QStringLiteral("printJobId")))
        data.insert(QStringLiteral("printJobId"), snapshot.id());
    // Gets the fields as stored, before the id is filled in. Since each decode passes here, a job
    // rewritten with its line ids leaves the record as soon as it is read.
    m_withoutLineIds->saw(snapshot.id(), snapshot.data);
    return m_decoder->decode(snapshot.id(), data, now());
}

QList<PrintJob> FirestorePrintJobStore::fromCollection(const docdb::QuerySnapshot &snapshot) const
{
    QList<PrintJob> jobs;
    jobs.reserve(snapshot.docs.size());
    QSet<QString> ids;
    for (const docdb::DocumentSnapshot &doc : snapshot.docs) {
        jobs.append(fromSnapshot(doc));
        ids.insert(doc.id());
    }
    // Valid only for a snapshot of the whole collection: whatever is not in ids is dropped from
    // both shared records, and the window then counts as known. The answer to a narrower query
    // must go through fromSnapshot instead.
    m_decoder->keepOnly(ids);
    m_withoutLineIds->sawCollection(ids);
    return sorted(std::move(jobs));
}

QList<PrintJob> FirestorePrintJobStore::sorted(QList<PrintJob> jobs)
{
    // Latest update first. Jobs with equal times keep the order they came in, which is arbitrary
    // for those taken from a QHash.
    std::stable_sort(jobs.begin(), jobs.end(),
                     [](const PrintJob &a, const PrintJob &b) { return a.updatedAt > b.updatedAt; });
    return jobs;
}

QCoro::Task<std::optional<PrintJob>> FirestorePrintJobStore::getJob(QString id)
{
    // The coroutine goes on after the call returns, so it works on its own copy and does not
    // depend on this object still existing. The other coroutines here do the same.
    const FirestorePrintJobStore self = *this;
    const QString trimmed = id.trimmed();
    if (trimmed.isEmpty())
        co_return std::nullopt;
    auto read = self.m_store->getDocument(self.jobPath(trimmed));
    const docdb::DocumentSnapshot snapshot = co_await read;
    // An existing document without fields counts as missing, as it does in readStored.
    if (!snapshot.exists || snapshot.data.isEmpty())
        co_return std::nullopt;
    co_return self.fromSnapshot(snapshot);
}

QCoro::Task<QList<PrintJob>> FirestorePrintJobStore::readJobs()
{
    const FirestorePrintJobStore self = *this;
    auto read = self.m_store->getQuery(docdb::Query{self.collectionPath()});
    const docdb::QuerySnapshot snapshot = co_await read;
    co_return self.fromCollection(snapshot);
}

QCoro::Task<QHash<QString, PrintJob>> FirestorePrintJobStore::readEach(FirestorePrintJobStore self,
                                                                       QList<docdb::Query> queries)
{
    // Every query is under way before the first answer is awaited.
    std::vector<QCoro::Task<docdb::QuerySnapshot>> reads;
    reads.reserve(std::size_t(queries.size()));
    for (const docdb::Query &query : std::as_const(queries))
        reads.push_back(self.m_store->getQuery(query));
    // Keyed by id because one job can be answered by several queries, for instance one carrying
    // two of the wanted lines. It ends up here once, as the last answer read shows it.
    QHash<QString, PrintJob> found;
    for (QCoro::Task<docdb::QuerySnapshot> &read : reads) {
        const docdb::QuerySnapshot snapshot = co_await read;
        for (const docdb::DocumentSnapshot &doc : snapshot.docs)
            found.insert(doc.id(), self.fromSnapshot(doc));
    }
    co_return found;
}

QCoro::Task<QList<PrintJob>> FirestorePrintJobStore::readLiveJobs()
{
    const FirestorePrintJobStore self = *this;
    QList<docdb::Query> queries;
    for (const PrintJobStatus status : kLiveStatuses)
        queries.append(
            docdb::Query{self.collectionPath()}.where(QStringLiteral("status"), docdb::FilterOp::Equal, status.storageValue()));
    auto reading = readEach(self, queries);
    const QHash<QString, PrintJob> found = co_await reading;
    co_return sorted(found.values());
}

Instant FirestorePrintJobStore::windowStart() const
{
    return Instant{now().micros - kFollowedWindowMicros};
}

docdb::Query FirestorePrintJobStore::changedSinceQuery(Instant since) const
{
    // Stamped by the store at each write: one clock for every device's changes.
    return docdb::Query{collectionPath()}.where(QStringLiteral("updatedAtServer"), docdb::FilterOp::GreaterOrEqual,
                                                docdb::Timestamp{since.micros});
}

ChangedJobPages::ChangedSince FirestorePrintJobStore::changedSinceQueries() const
{
    // Captured by value: pages and listens go on calling this after the store object it came from
    // may be gone.
    const FirestorePrintJobStore self = *this;
    return [self](Instant since) { return self.changedSinceQuery(since); };
}

state::Stream<docdb::QuerySnapshot> FirestorePrintJobStore::followWindow() const
{
    const FirestorePrintJobStore self = *this;
    return state::Stream<docdb::QuerySnapshot>([self](state::StreamSink<docdb::QuerySnapshot> sink) {
        const auto windowStart = [self] {
            const Instant start = self.windowStart();
            // Jobs decoded before the window are not asked for again.
            self.m_decoder->forgetUpdatedBefore(start);
            return start;
        };
        // Its pages pass every job of the window through this store: a look-up for tickets
        // carrying lines learns the jobs stored without line ids from them.
        self.m_withoutLineIds->windowAsked();
        const std::weak_ptr<JobsWithoutLineIds> withoutLineIds = self.m_withoutLineIds;
        // Built with make_shared because the follow hands out pointers to itself as soon as it
        // starts.
        auto follow = std::make_shared<WindowFollow>(self.m_store, self.changedSinceQueries(), windowStart, sink,
                                                     [withoutLineIds](bool whole) {
                                                         if (const auto jobs = withoutLineIds.lock())
                                                             jobs->windowAnswered(whole);
                                                     });
        follow->start();
        // This registration owns the follow once the pages are read, as the listen's callbacks
        // hold it only weakly.
        return docdb::ListenerRegistration([follow] { follow->stop(); });
    });
}

QCoro::Task<QList<PrintJob>> FirestorePrintJobStore::readJobsCarryingLines(QStringList lineIds)
{
    FirestorePrintJobStore self = *this;
    // Blank ids are dropped and repeats merged after trimming: " a ", "a" and "" leave one query,
    // for "a".
    QSet<QString> wanted;
    for (const QString &id : std::as_const(lineIds)) {
        if (!id.trimmed().isEmpty())
            wanted.insert(id.trimmed());
    }
    if (wanted.isEmpty())
        co_return QList<PrintJob>();
    // The window a listen is reading now is not read a second time beside it.
    if (const std::optional<core::Deferred<void>> coming = self.m_withoutLineIds->windowComing();
        coming && !self.m_withoutLineIds->knowsTheWindow())
        co_await *coming;
    // Asked again after the wait, since the follow may have ended, failed or been answered from a
    // cache. The pages are then read here, and only scanned for line ids, not decoded.
    if (!self.m_withoutLineIds->knowsTheWindow()) {
        ChangedJobPages pages(self.m_store, self.changedSinceQueries(), self.windowStart());
        while (!pages.done()) {
            auto reading = pages.next();
            const QList<docdb::DocumentSnapshot> page = co_await reading;
            for (const docdb::DocumentSnapshot &doc : page)
                self.m_withoutLineIds->saw(doc.id(), doc.data);
        }
        // Reached only after the last page. An error on the way leaves through the await, so the
        // window stays unknown and a later call reads it again.
        self.m_withoutLineIds->sawWindow();
    }
    QList<docdb::Query> queries;
    for (const QString &id : std::as_const(wanted))
        queries.append(docdb::Query{self.collectionPath()}.where(kPrintJobLineIdsField, docdb::FilterOp::ArrayContains, id));
    auto reading = readEach(self, queries);
    QHash<QString, PrintJob> found = co_await reading;
    // The queries above match the stored line id field, so jobs lacking it have to be added from
    // the record.
    for (const QString &id : self.m_withoutLineIds->carryingAny(wanted)) {
        if (found.contains(id))
            continue;
        // The record holds line ids, not jobs, so the job itself is read now. One deleted in the
        // meantime gives nothing and is left out.
        auto reading = self.getJob(id);
        if (const std::optional<PrintJob> job = co_await reading)
            found.insert(id, *job);
    }
    co_return sorted(found.values());
}

state::Stream<QList<PrintJob>> FirestorePrintJobStore::watchJobs() const
{
    const FirestorePrintJobStore self = *this;
    return core::watchQuery(m_store, docdb::Query{collectionPath()},
                            [self](const docdb::QuerySnapshot &snapshot) { return self.fromCollection(snapshot); });
}

state::Stream<QList<PrintJob>> FirestorePrintJobStore::watchChangedJobs() const
{
    const auto changes = watchJobChanges();
    return state::Stream<QList<PrintJob>>([changes](state::StreamSink<QList<PrintJob>> sink) {
        return changes.listen(
            [sink](const JobChanges &change) {
                QList<PrintJob> jobs;
                jobs.reserve(change.changed.size());
                for (const auto &[id, job] : change.changed)
                    jobs.append(job);
                // The order holds within one change only: the pages of the window arrive as
                // separate lists, not sorted against each other. A change made of removals alone
                // adds nothing.
                if (!jobs.isEmpty())
                    sink.add(sorted(std::move(jobs)));
            },
            [sink](std::exception_ptr error) { sink.addError(error); });
    });
}

state::Stream<FirestorePrintJobStore::JobChanges> FirestorePrintJobStore::watchJobChanges() const
{
    const FirestorePrintJobStore self = *this;
    const auto snapshots = followWindow();
    return state::Stream<JobChanges>([self, snapshots](state::StreamSink<JobChanges> sink) {
        return snapshots.listen(
            [self, sink](const docdb::QuerySnapshot &snapshot) {
                JobChanges changes;
                // A job that fails to decode becomes an error of the stream instead of an
                // exception thrown into the store's callback. The snapshot then goes out as that
                // error alone, without a partial list of changes.
                try {
                    changes.changed.reserve(snapshot.changedDocs.size());
                    for (const docdb::DocumentSnapshot &doc : snapshot.changedDocs)
                        changes.changed.append({doc.id(), self.fromSnapshot(doc)});
                    for (const QString &path : snapshot.leftPaths) {
                        const QString id = path.section(QLatin1Char('/'), -1);
                        self.m_decoder->forget(id);
                        self.m_withoutLineIds->forget(id);
                        changes.removedIds.append(id);
                    }
                } catch (...) {
                    sink.addError(std::current_exception());
                    return;
                }
                // Outside the try block, so an exception from the follower's own code is not
                // reported back to it as a decoding error.
                sink.add(changes);
            },
            [sink](std::exception_ptr error) { sink.addError(error); });
    });
}

QCoro::Task<std::optional<PrintJob>> FirestorePrintJobStore::readStored(docdb::Transaction &tx,
                                                                        FirestorePrintJobStore self, QString id)
{
    // Read through the transaction and not the store, so that the write decided from this job
    // belongs to the same transaction as the read.
    const docdb::DocumentSnapshot snapshot = co_await tx.get(self.jobPath(id));
    if (!snapshot.exists || snapshot.data.isEmpty())
        co_return std::nullopt;
    co_return self.fromSnapshot(snapshot);
}

QCoro::Task<PrintJob> FirestorePrintJobStore::createOrRead(PrintJob job)
{
    const FirestorePrintJobStore self = *this;
    // The body may run several times. Each attempt takes its own copies into its coroutine frame,
    // so a rerun starts from the same job.
    auto body = [self, job](docdb::Transaction &tx) { return createAttempt(tx, self, job); };
    auto task = self.m_store->runTransaction(std::move(body));
    co_return co_await task;
}

QCoro::Task<PrintJob> FirestorePrintJobStore::createAttempt(docdb::Transaction &tx, FirestorePrintJobStore self,
                                                            PrintJob job)
{
    const std::optional<PrintJob> stored = co_await readStored(tx, self, job.printJobId);
    // A cancelled job does not block its id: the given job replaces it as if nothing were stored.
    if (stored && stored->status != PrintJobStatus::cancelled)
        co_return *stored;
    tx.set(self.jobPath(job.printJobId), self.canonicalMap(job));
    co_return job;
}

QCoro::Task<PrintJob> FirestorePrintJobStore::createOrRecord(PrintJob job, Instant now)
{
    const FirestorePrintJobStore self = *this;
    auto body = [self, job, now](docdb::Transaction &tx) { return createOrRecordAttempt(tx, self, job, now); };
    auto task = self.m_store->runTransaction(std::move(body));
    co_return co_await task;
}

QCoro::Task<PrintJob> FirestorePrintJobStore::createOrRecordAttempt(docdb::Transaction &tx,
                                                                    FirestorePrintJobStore self, PrintJob job,
                                                                    Instant now)
{
    const std::optional<PrintJob> stored = co_await readStored(tx, self, job.printJobId);
    if (!stored || stored->status == PrintJobStatus::cancelled) {
        tx.set(self.jobPath(job.printJobId), self.canonicalMap(job));
        co_return job;
    }
    // A device job that failed leaves a stored claimed job as it is; one that printed turns it
    // into printed. If both are printed, the stored one keeps its own printing time.
    if (job.status != PrintJobStatus::printed || stored->status == PrintJobStatus::printed)
        co_return *stored;
    // Starts from the stored job, so its other fields survive. The device's printing time is used
    // when it has one, otherwise the time passed in, and traces of an earlier failure are cleared.
    const PrintJob printed = stored->copyWith(now, {.status = PrintJobStatus::printed,
                                                    .printedAt = job.printedAt.value_or(now),
                                                    .clearFailedAt = true,
                                                    .clearLastError = true});
    tx.set(self.jobPath(job.printJobId), self.canonicalMap(printed));
    co_return printed;
}

QCoro::Task<PrintJob> FirestorePrintJobStore::claim(PrintJob job, QString deviceId)
{
    const FirestorePrintJobStore self = *this;
    auto body = [self, job, deviceId](docdb::Transaction &tx) { return claimAttempt(tx, self, job, deviceId); };
    auto task = self.m_store->runTransaction(std::move(body));
    co_return co_await task;
}

QCoro::Task<PrintJob> FirestorePrintJobStore::claimAttempt(docdb::Transaction &tx, FirestorePrintJobStore self,
                                                           PrintJob job, QString deviceId)
{
    const std::optional<PrintJob> stored = co_await readStored(tx, self, job.printJobId);
    // When nothing is stored the given job stands in, and a successful claim then creates its
    // document.
    const PrintJob base = stored.value_or(job);
    // Taken within the attempt, so a rerun judges due time and claim age by the moment it runs.
    const Instant now = self.now();
    if (base.status == PrintJobStatus::printed || base.status == PrintJobStatus::cancelled || !base.isDueForPrint(now))
        co_return base;

    const QString holder = base.claimedBy.value_or(QString()).trimmed();
    // A claim stamped after now (another device's clock ahead) counts as recent.
    const bool recent = base.claimedAt && now.micros - base.claimedAt->micros < kClaimLeaseMicros;
    // Another device's claim 30 seconds old is returned as it is, while one 50 seconds old is
    // taken over, the lease being 45. The same device may renew its claim at any age, and a claim
    // without a holder blocks nobody. The caller has to look at claimedBy in the result to learn
    // who won.
    if (base.status == PrintJobStatus::claimed && !holder.isEmpty() && holder != deviceId && recent)
        co_return base;

    const PrintJob claimed = base.copyWith(
        now, {.status = PrintJobStatus::claimed, .claimedBy = deviceId, .claimedAt = now, .clearLastError = true});
    tx.set(self.jobPath(job.printJobId), self.canonicalMap(claimed));
    co_return claimed;
}

QCoro::Task<PrintJob> FirestorePrintJobStore::mutate(PrintJob job, Change change)
{
    const FirestorePrintJobStore self = *this;
    auto body = [self, job, change](docdb::Transaction &tx) { return mutateAttempt(tx, self, job, change); };
    auto task = self.m_store->runTransaction(std::move(body));
    co_return co_await task;
}

QCoro::Task<PrintJob> FirestorePrintJobStore::mutateAttempt(docdb::Transaction &tx, FirestorePrintJobStore self,
                                                            PrintJob job, Change change)
{
    const std::optional<PrintJob> stored = co_await readStored(tx, self, job.printJobId);
    const PrintJob base = stored.value_or(job);
    const PrintJob next = change(base);
    // An unchanged job is not written, so it gets no new server stamp and followers hear nothing.
    // This holds for a missing document too: a change returning its input does not create it.
    if (next.toMap() != base.toMap())
        tx.set(self.jobPath(job.printJobId), self.canonicalMap(next));
    co_return next;
}

} // namespace printing
