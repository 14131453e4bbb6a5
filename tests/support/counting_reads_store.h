#pragma once

#include "tests/support/forwarding_document_store.h"

#include <algorithm>

namespace testsupport {

// Counts the documents of one collection (named by its last segment) that query reads and
// query listeners hand to the device: what a read of the whole collection would give away.
class CountingReadsStore final : public ForwardingDocumentStore {
public:
    CountingReadsStore(std::shared_ptr<docdb::DocumentStore> inner, QString collection)
        : ForwardingDocumentStore(std::move(inner)), m_collection(std::move(collection))
    {
    }

    // Documents answered by reads, and heard by listeners (each time a snapshot names them as
    // changed), since the last reset; the most one read answered or one snapshot held.
    int answered = 0;
    int heard = 0;
    int largest = 0;
    // Counts and sums the store computed over the collection (no document handed over).
    int aggregated = 0;
    void reset() { answered = heard = largest = aggregated = 0; }

    QCoro::Task<docdb::AggregateAnswer> aggregateSums(const docdb::Query &query, const QList<docdb::AggregateSum> &sums) override
    {
        if (counts(query))
            ++aggregated;
        return inner().aggregateSums(query, sums);
    }

    QCoro::Task<docdb::QuerySnapshot> getQuery(const docdb::Query &query, docdb::Source source) override
    {
        docdb::QuerySnapshot snapshot = co_await inner().getQuery(query, source);
        if (counts(query)) {
            answered += int(snapshot.docs.size());
            largest = std::max(largest, int(snapshot.docs.size()));
        }
        co_return snapshot;
    }

    docdb::ListenerRegistration listenQuery(const docdb::Query &query, const docdb::ListenOptions &options,
                                            docdb::QueryListener onNext, docdb::ErrorListener onError) override
    {
        if (!counts(query))
            return inner().listenQuery(query, options, std::move(onNext), std::move(onError));
        auto counting = [this, onNext = std::move(onNext)](const docdb::QuerySnapshot &snapshot) {
            heard += int(snapshot.changedDocs.size());
            largest = std::max(largest, int(snapshot.docs.size()));
            onNext(snapshot);
        };
        return inner().listenQuery(query, options, std::move(counting), std::move(onError));
    }

private:
    bool counts(const docdb::Query &query) const { return query.collectionPath.section(QLatin1Char('/'), -1) == m_collection; }

    QString m_collection;
};

} // namespace testsupport
