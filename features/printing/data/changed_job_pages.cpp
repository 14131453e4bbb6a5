/*
 * Pages through changed job documents with a cursor on the server stamp. Each round of next()
 * queries from the cursor, drops the ids already returned at that stamp, moves the cursor to the
 * newest stamp seen and notes the ids found there. This state changes after a suspension, so one
 * call must finish before the next starts, and the object must outlive the task.
 */
#include "changed_job_pages.h"

#include <utility>

namespace printing {

namespace {

const QString kStampField = QStringLiteral("updatedAtServer");

} // namespace

// A page size below 1 is raised to 1: with a limit of 0 no answer could count as short, and next()
// would never finish.
ChangedJobPages::ChangedJobPages(std::shared_ptr<docdb::DocumentStore> store, ChangedSince changedSince, Instant from,
                                 int pageSize)
    : m_store(std::move(store)), m_changedSince(std::move(changedSince)), m_cursor(from.micros),
      m_pageSize(std::max(1, pageSize))
{
}

std::optional<qint64> ChangedJobPages::stampOf(const docdb::DocumentSnapshot &document)
{
    const docdb::Value stamp = document.data.value(kStampField);
    if (!stamp.isTimestamp())
        return std::nullopt;
    return stamp.toTimestamp().micros;
}

QCoro::Task<QList<docdb::DocumentSnapshot>> ChangedJobPages::readCursorStamp()
{
    const docdb::Query query =
        m_changedSince(Instant{m_cursor}).where(kStampField, docdb::FilterOp::Equal, docdb::Timestamp{m_cursor});
    auto reading = m_store->getQuery(query);
    const docdb::QuerySnapshot snapshot = co_await reading;
    m_fromCache = m_fromCache || snapshot.metadata.isFromCache;
    QList<docdb::DocumentSnapshot> fresh;
    for (const docdb::DocumentSnapshot &document : snapshot.docs) {
        if (!m_atCursor.contains(document.id()))
            fresh.append(document);
    }
    co_return fresh;
}

QCoro::Task<QList<docdb::DocumentSnapshot>> ChangedJobPages::next()
{
    while (!m_done) {
        // The limit grows by the number of ids to skip, so that they take no room from new
        // documents. With size 2 and stamps A 5, B 7, C 7, D 9, the first page gives A and B; the
        // second asks for 3 from stamp 7, drops B and gives C and D.
        const docdb::Query page =
            m_changedSince(Instant{m_cursor}).orderedBy(kStampField).limitedTo(m_pageSize + int(m_atCursor.size()));
        auto reading = m_store->getQuery(page);
        const docdb::QuerySnapshot snapshot = co_await reading;
        m_fromCache = m_fromCache || snapshot.metadata.isFromCache;
        QList<docdb::DocumentSnapshot> fresh;
        qint64 newest = m_cursor;
        for (const docdb::DocumentSnapshot &document : snapshot.docs) {
            const std::optional<qint64> stamp = stampOf(document);
            // A document changed again since it was read carries a later stamp, so it is not
            // skipped and comes back in its new state.
            if (stamp && *stamp == m_cursor && m_atCursor.contains(document.id()))
                continue;
            if (stamp)
                newest = std::max(newest, *stamp);
            fresh.append(document);
        }
        const bool last = snapshot.docs.size() < page.limit.value_or(0);
        if (!fresh.isEmpty() && newest == m_cursor && !last) {
            // A whole page on one stamp (one large commit): that stamp read whole, then past it.
            for (const docdb::DocumentSnapshot &document : std::as_const(fresh))
                m_atCursor.insert(document.id());
            auto rest = readCursorStamp();
            fresh += co_await rest;
            m_atCursor.clear();
            // This stamp has been read whole, so the cursor steps one microsecond past it and no
            // ids need remembering.
            m_cursor = newest + 1;
        } else if (newest != m_cursor) {
            m_atCursor.clear();
            m_cursor = newest;
        }
        for (const docdb::DocumentSnapshot &document : std::as_const(fresh)) {
            const std::optional<qint64> stamp = stampOf(document);
            if (stamp && *stamp == m_cursor)
                m_atCursor.insert(document.id());
            if (stamp && (!m_lastStamp || *stamp > *m_lastStamp))
                m_lastStamp = stamp;
        }
        m_done = last;
        if (!fresh.isEmpty() || m_done)
            co_return fresh;
    }
    co_return QList<docdb::DocumentSnapshot>();
}

} // namespace printing
