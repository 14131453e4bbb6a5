#pragma once

#include "features/printing/data/changed_job_pages.h"
#include "features/printing/data/jobs_without_line_ids.h"
#include "features/printing/data/print_job_decoder.h"
#include "features/printing/domain/print_job.h"
#include "platform/docdb/document_store.h"
#include "platform/state/stream.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace core {
class Clock;
}

namespace printing {

// The only reader and writer of restaurants/{id}/print_jobs. Every write replaces the
// whole document inside a transaction; the transactions are what lets one device, and
// only one, print a ticket. A cheap value: each operation works on its own copy.
class FirestorePrintJobStore {
public:
    // May run several times for one call: compute only. Returns its input to leave the job unchanged.
    using Change = std::function<PrintJob(const PrintJob &)>;

    // Another device's claim stands while it is younger than this.
    static constexpr qint64 kClaimLeaseMicros = 45 * kMicrosPerSecond;
    // How far back the jobs are followed: the 48 hours a printed ticket stays in a queue's
    // lists, with room for the clocks of the devices and of the server to differ.
    static constexpr qint64 kFollowedWindowMicros = 54 * kMicrosPerHour;

    FirestorePrintJobStore(std::shared_ptr<docdb::DocumentStore> store, QString restaurantId,
                           std::shared_ptr<const core::Clock> clock);

    const QString &restaurantId() const { return m_restaurantId; }
    // Whether the store reaches its server now; always, for a store without one.
    bool reachesServer() const;

    // Nothing for a blank id (no read) or a missing document.
    QCoro::Task<std::optional<PrintJob>> getJob(QString id);
    // Every job, most recently updated first: a read growing with the restaurant's history,
    // for tools and tests; the device's own paths never make it.
    QCoro::Task<QList<PrintJob>> readJobs();
    // The jobs neither printed nor cancelled, sorted like readJobs: what a queue may still
    // have to print. One query per such status, answered from the store's index, so the
    // cost follows the jobs waiting, not the jobs kept.
    QCoro::Task<QList<PrintJob>> readLiveJobs();
    // The jobs whose ticket carries any of the order lines, sorted like readJobs: one query
    // per line on the stored line ids, so the cost follows the lines, not the jobs kept. Jobs
    // an earlier program stored without them are found among the jobs of the followed
    // window, read once by pages by the first call unless a window was read first.
    QCoro::Task<QList<PrintJob>> readJobsCarryingLines(QStringList lineIds);
    // Every job at each change, metadata changes included, sorted like readJobs: grows with
    // the history, for tools and tests.
    state::Stream<QList<PrintJob>> watchJobs() const;
    // The jobs that entered or changed, at each change of their data, sorted like readJobs:
    // first every job changed within the followed window, a page at a time, then each change. Neither the
    // answers nor the cost of a change grow with the jobs kept. Jobs removed from the
    // collection are not reported, nor is an empty answer.
    state::Stream<QList<PrintJob>> watchChangedJobs() const;

    using JobChanges = PrintJobsChange;
    // At each change of the jobs' data, every job of the followed window first, a page at a
    // time (one empty answer when it is empty): neither an answer nor the cost of a change
    // grows with the jobs kept.
    state::Stream<JobChanges> watchJobChanges() const;
    // The jobs whose document changed at or after `since` (by the store's clock).
    docdb::Query changedSinceQuery(Instant since) const;

    // The stored job unless it is missing or cancelled; then the given job, written.
    QCoro::Task<PrintJob> createOrRead(PrintJob job);
    // A job a device kept while the server was away: written when the document is missing or
    // cancelled. Otherwise the stored job stands, recorded printed (at the device's time)
    // when the device's job printed and the stored one is neither printed nor cancelled.
    QCoro::Task<PrintJob> createOrRecord(PrintJob job, Instant now);
    // Claims a due, unfinished job for the device unless another device's claim is recent.
    QCoro::Task<PrintJob> claim(PrintJob job, QString deviceId);
    // Writes change(stored job) when it differs from the stored job.
    QCoro::Task<PrintJob> mutate(PrintJob job, Change change);

    docdb::Map canonicalMap(const PrintJob &job) const;
    QString collectionPath() const;
    QString jobPath(const QString &id) const;

    // Jobs this store (and its copies) hold decoded now: those still to print.
    int decodedJobsKept() const { return m_decoder->kept(); }

private:
    static QCoro::Task<PrintJob> createAttempt(docdb::Transaction &tx, FirestorePrintJobStore self, PrintJob job);
    static QCoro::Task<PrintJob> createOrRecordAttempt(docdb::Transaction &tx, FirestorePrintJobStore self,
                                                       PrintJob job, Instant now);
    static QCoro::Task<PrintJob> claimAttempt(docdb::Transaction &tx, FirestorePrintJobStore self, PrintJob job,
                                              QString deviceId);
    static QCoro::Task<PrintJob> mutateAttempt(docdb::Transaction &tx, FirestorePrintJobStore self, PrintJob job,
                                               Change change);
    // The stored job when the document has data, else nullopt.
    static QCoro::Task<std::optional<PrintJob>> readStored(docdb::Transaction &tx, FirestorePrintJobStore self,
                                                           QString id);
    static QList<PrintJob> sorted(QList<PrintJob> jobs);
    // The jobs the queries answer, by id.
    static QCoro::Task<QHash<QString, PrintJob>> readEach(FirestorePrintJobStore self, QList<docdb::Query> queries);
    // The jobs of the followed window, read by pages, then listened to from the last page.
    state::Stream<docdb::QuerySnapshot> followWindow() const;
    Instant windowStart() const;
    // changedSinceQuery, for the pages of the window.
    ChangedJobPages::ChangedSince changedSinceQueries() const;
    PrintJob fromSnapshot(const docdb::DocumentSnapshot &snapshot) const;
    // Every job of a snapshot of the whole collection.
    QList<PrintJob> fromCollection(const docdb::QuerySnapshot &snapshot) const;
    Instant now() const;

    std::shared_ptr<docdb::DocumentStore> m_store;
    QString m_restaurantId;
    std::shared_ptr<const core::Clock> m_clock;
    // Shared by the copies, on the thread of the store's callbacks.
    std::shared_ptr<PrintJobDecoder> m_decoder = std::make_shared<PrintJobDecoder>();
    std::shared_ptr<JobsWithoutLineIds> m_withoutLineIds = std::make_shared<JobsWithoutLineIds>();
};

} // namespace printing
