/*
 * Fills a store with a made-up history of printed jobs, and tallies how many jobs reads and
 * listens hand over. Each document is worked out from its index and time alone, so the same
 * arguments give the same history. The writer spreads those times and commits the documents in
 * batches. The counting store passes queries on to the inner store unchanged and tallies those on
 * a print jobs collection.
 */
#include "kept_jobs.h"

#include "platform/docdb/document_path.h"
#include "platform/docdb/write.h"

#include "support/run_task.h"

namespace printingtest {

namespace {

// The leading slash matters: the collection must be named exactly print_jobs, under whichever
// restaurant, and not just end in those letters.
bool isPrintJobs(const QString &collectionPath)
{
    return collectionPath.endsWith(QStringLiteral("/print_jobs"));
}

// About the size of a kitchen ticket of a busy table, as ESC/POS bytes in base 64.
const QString kTicketBase64 = QString::fromLatin1(QByteArray(1500, 'x').toBase64());

} // namespace

// The index drives the variety: n = 7 gives kept-000007 for table_7 in the kitchen, claimed by
// device-1, while n = 30 gives table_0 at the bar, claimed by device-0.
docdb::Map keptJobDocument(const QString &restaurantId, int n, printing::Instant updatedAt)
{
    printing::PrintJob job;
    // Padding to six digits makes the ids sort as text in the order of their numbers, up to
    // 999999.
    job.printJobId = QStringLiteral("kept-%1").arg(n, 6, 10, QLatin1Char('0'));
    job.orderId = QStringLiteral("table_%1").arg(n % 30);
    const QString role = n % 3 == 0 ? QStringLiteral("bar") : QStringLiteral("cuisine");
    job.targetPrinterId = QStringLiteral("lan::127.0.0.1:9100::") + role;
    job.type = n % 3 == 0 ? QStringLiteral("Ticket Bar") : QStringLiteral("Ticket Cuisine");
    job.payloadHash = QStringLiteral("hash-%1").arg(n);
    job.idempotencyKey = QStringLiteral("print::%1::table_%2::kept::%3").arg(role).arg(n % 30).arg(n);
    job.status = printing::PrintJobStatus::printed;
    // Two seconds in microseconds, so that creation and claim come before printing.
    job.createdAt = printing::Instant{updatedAt.micros - 2'000'000};
    job.updatedAt = updatedAt;
    job.claimedBy = QStringLiteral("device-%1").arg(n % 3);
    job.claimedAt = job.createdAt;
    job.printedAt = updatedAt;
    docdb::Array lineIds;
    for (int line = 0; line < 8; ++line)
        lineIds.append(QStringLiteral("kept-line-%1-%2").arg(n).arg(line));
    // The ticket bytes come to 2000 characters, as base 64 turns each 3 of the 1500 bytes into 4.
    job.payload = {{QStringLiteral("role"), role},
                   {QStringLiteral("bytesBase64"), kTicketBase64},
                   {QStringLiteral("tableId"), job.orderId},
                   {QStringLiteral("ticketLabel"), QStringLiteral("Table %1").arg(n % 30)},
                   {QStringLiteral("successMessage"), QStringLiteral("Ticket envoye.")},
                   {QStringLiteral("connectionType"), QStringLiteral("lan")},
                   {QStringLiteral("printerIp"), QStringLiteral("127.0.0.1")},
                   {QStringLiteral("printerPort"), 9100},
                   {QStringLiteral("sourceDeviceId"), *job.claimedBy},
                   {QStringLiteral("sourceLineIds"), lineIds}};
    docdb::Map map = job.toMap();
    // These two are set on the map after the job is converted. The server stamp is a plain instant
    // equal to updatedAt, which lets a job be dated in the past.
    map.insert(QStringLiteral("restaurantId"), restaurantId);
    map.insert(QStringLiteral("updatedAtServer"), updatedAt);
    return map;
}

void writeKeptJobs(docdb::DocumentStore &store, const QString &restaurantId, printing::Instant now, int count,
                   int days, double newestAgeHours)
{
    const QString collection = docdb::paths::child(docdb::paths::child(QStringLiteral("restaurants"), restaurantId),
                                                   QStringLiteral("print_jobs"));
    // Worked out as a double so that a fraction of an hour counts: 0.5 puts the newest job half an
    // hour before now.
    const qint64 newest = now.micros - qint64(newestAgeHours * double(printing::kMicrosPerHour));
    const qint64 span = qint64(days) * 24 * printing::kMicrosPerHour;
    constexpr int kBatch = 2000;
    // A count of 4500 makes batches of 2000, 2000 and 500; a count of zero writes nothing.
    for (int first = 0; first < count; first += kBatch) {
        docdb::WriteBatch batch;
        for (int n = first; n < std::min(count, first + kBatch); ++n) {
            // Index 0 is the oldest job and the last index the newest: 5 jobs over 4 days get ages
            // of 4, 3, 2, 1 and 0 days. A single job takes age 0, which avoids dividing by zero.
            // The product comes before the division to keep the spacing even, so span times count
            // must fit in 64 bits.
            const qint64 age = count > 1 ? span * (count - 1 - n) / (count - 1) : 0;
            const docdb::Map document = keptJobDocument(restaurantId, n, printing::Instant{newest - age});
            batch.set(docdb::paths::child(collection, document.value(QStringLiteral("printJobId")).toText()), document);
        }
        testsupport::runTask(store.commit(batch));
    }
}

QCoro::Task<docdb::QuerySnapshot> CountingDocumentStore::getQuery(const docdb::Query &query, docdb::Source source)
{
    // Decided before the wait, as the query is a reference that may no longer be valid once the
    // coroutine resumes.
    const bool jobs = isPrintJobs(query.collectionPath);
    docdb::QuerySnapshot snapshot = co_await m_inner->getQuery(query, source);
    if (jobs) {
        // The same jobs read twice count twice: two reads of 10 add 20 here, while the largest
        // answer stays 10.
        queriedJobs += int(snapshot.docs.size());
        largestAnswer = std::max(largestAnswer, int(snapshot.docs.size()));
    }
    co_return snapshot;
}

docdb::ListenerRegistration CountingDocumentStore::listenQuery(const docdb::Query &query,
                                                               const docdb::ListenOptions &options,
                                                               docdb::QueryListener onNext,
                                                               docdb::ErrorListener onError)
{
    if (!isPrintJobs(query.collectionPath))
        return m_inner->listenQuery(query, options, std::move(onNext), std::move(onError));
    ++listensOpened;
    // The wrapper holds a bare pointer to this store, which must therefore outlive the listener.
    // It counts before passing the snapshot on, so the listener already sees the new totals.
    auto counting = [this, onNext = std::move(onNext)](const docdb::QuerySnapshot &snapshot) {
        heardJobs += int(snapshot.changedDocs.size());
        largestHeld = std::max(largestHeld, int(snapshot.docs.size()));
        onNext(snapshot);
    };
    return m_inner->listenQuery(query, options, std::move(counting), std::move(onError));
}

} // namespace printingtest
