#pragma once

#include "features/printing/domain/print_time.h"
#include "platform/docdb/document_store.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace printing {

// The jobs changed since a server stamp, read page by page in the order of their stamps: a
// device back after a busy day reads it in answers of a few megabytes, never one answer over
// the server's limit. A page ends on a stamp; the next starts on it again and leaves out what
// was read there.
class ChangedJobPages {
public:
    // The documents per page: a few megabytes of tickets, few round trips for a day.
    static constexpr int kPageSize = 1000;

    using ChangedSince = std::function<docdb::Query(Instant since)>;

    ChangedJobPages(std::shared_ptr<docdb::DocumentStore> store, ChangedSince changedSince, Instant from,
                    int pageSize = kPageSize);

    // The next page's documents; empty once every page is read. Throws the store's CloudError.
    QCoro::Task<QList<docdb::DocumentSnapshot>> next();

    bool done() const { return m_done; }
    // Whether a page came from the device's cache, the server away: then the pages hold what
    // the cache holds, not every change.
    bool fromCache() const { return m_fromCache; }
    // The latest stamp read, by the server's clock.
    std::optional<qint64> lastStamp() const { return m_lastStamp; }

    // The server's stamp of a job document; nothing when it has none.
    static std::optional<qint64> stampOf(const docdb::DocumentSnapshot &document);

private:
    // Every document carrying the cursor's stamp, read when a whole page shares it.
    QCoro::Task<QList<docdb::DocumentSnapshot>> readCursorStamp();

    std::shared_ptr<docdb::DocumentStore> m_store;
    ChangedSince m_changedSince;
    qint64 m_cursor;
    int m_pageSize;
    // Ids already read at the cursor's stamp.
    QSet<QString> m_atCursor;
    std::optional<qint64> m_lastStamp;
    bool m_done = false;
    bool m_fromCache = false;
};

} // namespace printing
