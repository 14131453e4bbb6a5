#include "firestore_print_job_store.h"

#include "core/session/document_watch.h"
#include "core/time/clock.h"
#include "platform/docdb/document_path.h"

#include <algorithm>
#include <vector>

namespace printing {

FirestorePrintJobStore::FirestorePrintJobStore(std::shared_ptr<docdb::DocumentStore> store, QString restaurantId,
                                               std::shared_ptr<const core::Clock> clock)
    : m_store(std::move(store)), m_restaurantId(std::move(restaurantId)), m_clock(std::move(clock))
{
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
    if (!data.contains(QStringLiteral("printJobId")))
        data.insert(QStringLiteral("printJobId"), snapshot.id());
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
    m_decoder->keepOnly(ids);
    m_withoutLineIds->sawCollection(ids);
    return sorted(std::move(jobs));
}

QList<PrintJob> FirestorePrintJobStore::sorted(QList<PrintJob> jobs)
{
    std::stable_sort(jobs.begin(), jobs.end(),
                     [](const PrintJob &a, const PrintJob &b) { return a.updatedAt > b.updatedAt; });
    return jobs;
}

QCoro::Task<std::optional<PrintJob>> FirestorePrintJobStore::getJob(QString id)
{
    const FirestorePrintJobStore self = *this;
    const QString trimmed = id.trimmed();
    if (trimmed.isEmpty())
        co_return std::nullopt;
    auto read = self.m_store->getDocument(self.jobPath(trimmed));
    const docdb::DocumentSnapshot snapshot = co_await read;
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

QCoro::Task<QList<PrintJob>> FirestorePrintJobStore::readJobsCarryingLines(QStringList lineIds)
{
    FirestorePrintJobStore self = *this;
    QSet<QString> wanted;
    for (const QString &id : std::as_const(lineIds)) {
        if (!id.trimmed().isEmpty())
            wanted.insert(id.trimmed());
    }
    if (wanted.isEmpty())
        co_return QList<PrintJob>();
    if (!self.m_withoutLineIds->knowsTheCollection()) {
        auto reading = self.readJobs();
        co_await reading;
    }
    // Every query is under way before the first answer is awaited.
    std::vector<QCoro::Task<docdb::QuerySnapshot>> queries;
    queries.reserve(std::size_t(wanted.size()));
    for (const QString &id : std::as_const(wanted)) {
        const docdb::Query query =
            docdb::Query{self.collectionPath()}.where(kPrintJobLineIdsField, docdb::FilterOp::ArrayContains, id);
        queries.push_back(self.m_store->getQuery(query));
    }
    QHash<QString, PrintJob> found;
    for (QCoro::Task<docdb::QuerySnapshot> &query : queries) {
        const docdb::QuerySnapshot snapshot = co_await query;
        for (const docdb::DocumentSnapshot &doc : snapshot.docs)
            found.insert(doc.id(), self.fromSnapshot(doc));
    }
    for (const QString &id : self.m_withoutLineIds->carryingAny(wanted)) {
        if (found.contains(id))
            continue;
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
    const FirestorePrintJobStore self = *this;
    const auto decode = [self](const docdb::QuerySnapshot &snapshot) {
        QList<PrintJob> jobs;
        jobs.reserve(snapshot.changedDocs.size());
        for (const docdb::DocumentSnapshot &doc : snapshot.changedDocs)
            jobs.append(self.fromSnapshot(doc));
        for (const QString &path : snapshot.leftPaths) {
            self.m_decoder->forget(path.section(QLatin1Char('/'), -1));
            self.m_withoutLineIds->forget(path.section(QLatin1Char('/'), -1));
        }
        return sorted(std::move(jobs));
    };
    const auto changes = core::watchQuery(m_store, docdb::Query{collectionPath()}, decode, docdb::ListenOptions{});
    return state::Stream<QList<PrintJob>>([changes](state::StreamSink<QList<PrintJob>> sink) {
        return changes.listen(
            [sink](const QList<PrintJob> &jobs) {
                if (!jobs.isEmpty())
                    sink.add(jobs);
            },
            [sink](std::exception_ptr error) { sink.addError(error); });
    });
}

state::Stream<FirestorePrintJobStore::JobChanges> FirestorePrintJobStore::watchJobChanges() const
{
    const FirestorePrintJobStore self = *this;
    const auto decode = [self](const docdb::QuerySnapshot &snapshot) {
        JobChanges changes;
        changes.changed.reserve(snapshot.changedDocs.size());
        for (const docdb::DocumentSnapshot &doc : snapshot.changedDocs)
            changes.changed.append({doc.id(), self.fromSnapshot(doc)});
        for (const QString &path : snapshot.leftPaths) {
            const QString id = path.section(QLatin1Char('/'), -1);
            self.m_decoder->forget(id);
            self.m_withoutLineIds->forget(id);
            changes.removedIds.append(id);
        }
        return changes;
    };
    return core::watchQuery(m_store, docdb::Query{collectionPath()}, decode, docdb::ListenOptions{});
}

QCoro::Task<std::optional<PrintJob>> FirestorePrintJobStore::readStored(docdb::Transaction &tx,
                                                                        FirestorePrintJobStore self, QString id)
{
    const docdb::DocumentSnapshot snapshot = co_await tx.get(self.jobPath(id));
    if (!snapshot.exists || snapshot.data.isEmpty())
        co_return std::nullopt;
    co_return self.fromSnapshot(snapshot);
}

QCoro::Task<PrintJob> FirestorePrintJobStore::createOrRead(PrintJob job)
{
    const FirestorePrintJobStore self = *this;
    auto body = [self, job](docdb::Transaction &tx) { return createAttempt(tx, self, job); };
    auto task = self.m_store->runTransaction(std::move(body));
    co_return co_await task;
}

QCoro::Task<PrintJob> FirestorePrintJobStore::createAttempt(docdb::Transaction &tx, FirestorePrintJobStore self,
                                                            PrintJob job)
{
    const std::optional<PrintJob> stored = co_await readStored(tx, self, job.printJobId);
    if (stored && stored->status != PrintJobStatus::cancelled)
        co_return *stored;
    tx.set(self.jobPath(job.printJobId), self.canonicalMap(job));
    co_return job;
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
    const PrintJob base = stored.value_or(job);
    const Instant now = self.now();
    if (base.status == PrintJobStatus::printed || base.status == PrintJobStatus::cancelled || !base.isDueForPrint(now))
        co_return base;

    const QString holder = base.claimedBy.value_or(QString()).trimmed();
    // A claim stamped after now (another device's clock ahead) counts as recent.
    const bool recent = base.claimedAt && now.micros - base.claimedAt->micros < kClaimLeaseMicros;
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
    if (next.toMap() != base.toMap())
        tx.set(self.jobPath(job.printJobId), self.canonicalMap(next));
    co_return next;
}

} // namespace printing
