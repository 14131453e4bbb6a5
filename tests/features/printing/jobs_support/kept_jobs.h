#pragma once

#include "features/printing/domain/print_job.h"
#include "platform/docdb/document_store.h"
#include "tests/support/forwarding_document_store.h"

#include <QString>

#include <memory>

namespace printingtest {

// A restaurant's printing history as its devices left it: `count` kitchen and bar tickets,
// printed, the last one `newestAgeHours` before `now` and the others spread evenly over
// `days` before it, each with 8 order lines and a ticket of about 2 KB, stamped by the
// store at its last change as the store would have. Written straight into the store, in
// batches.
void writeKeptJobs(docdb::DocumentStore &store, const QString &restaurantId, printing::Instant now, int count,
                   int days = 365, double newestAgeHours = 72);

// The document of one kept job, as the store holds it.
docdb::Map keptJobDocument(const QString &restaurantId, int n, printing::Instant updatedAt);

// Counts the print jobs that reads and listens hand to the device: what a read of every
// job ever printed would give away.
class CountingDocumentStore final : public testsupport::ForwardingDocumentStore {
public:
    using ForwardingDocumentStore::ForwardingDocumentStore;

    // Jobs answered by reads of queries, and heard by listeners of queries (each time a
    // snapshot names them as changed), since the last reset.
    int queriedJobs = 0;
    int heardJobs = 0;
    // The most jobs one query's read answered, and one listener's snapshot held.
    int largestAnswer = 0;
    int largestHeld = 0;
    // Listens of the jobs opened.
    int listensOpened = 0;
    void reset() { queriedJobs = heardJobs = largestAnswer = largestHeld = listensOpened = 0; }

    QCoro::Task<docdb::QuerySnapshot> getQuery(const docdb::Query &query, docdb::Source source) override;
    docdb::ListenerRegistration listenQuery(const docdb::Query &query, const docdb::ListenOptions &options,
                                            docdb::QueryListener onNext, docdb::ErrorListener onError) override;
};

} // namespace printingtest
