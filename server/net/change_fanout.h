#pragma once

#include "listener_registry.h"
#include "rule_document_cache.h"

#include "server/store/document_database.h"

#include <QObject>

namespace server::net {

class AccessPolicy;
class DatabaseWorkerPool;
struct PushedChange;

// Brings every committed change to the listeners that follow it, through this process's own
// reading of the change log (so that changes committed through another server arrive too).
// One read at a time: a doorbell rung meanwhile starts the next read when it is done. The log
// is read without the documents' data; only the documents a listener or the rules follow are
// taken, from the shared document cache when it holds the revision logged (this server
// usually just committed it), else from the database. Each change is checked against the
// read rules once per account and query, with a cache of the documents the rules consult that
// the same log keeps current: never a database read per device. Main thread.
class ChangeFanout : public QObject {
    Q_OBJECT

public:
    // `sequence`: the change log is followed from after this one.
    ChangeFanout(DatabaseWorkerPool &pool, const AccessPolicy &policy, ListenerRegistry &listeners, qint64 sequence,
                 QObject *parent = nullptr);

    // Something was committed: read the log after the last sequence seen.
    void ring();
    // Judges these listeners again and ends those their account may no longer follow: on the
    // workers, a slice at a time, so that requests go on between slices. A listener asked
    // for again while waiting is judged once.
    void recheck(const QList<ListenerRegistry::Listener> &listeners);
    // Listeners waiting to be judged again.
    qsizetype recheckBacklog() const { return m_recheckWaiting.size(); }

    static constexpr int recheckSliceSize = 256;

    qint64 lastSequence() const { return m_last; }
    // Documents whose data the fan-out read from the database so far (the others it needed
    // were in the cache).
    qint64 documentsRead() const { return m_documentsRead; }
    // Documents it encoded to push, and changes it only noted for listeners holding their
    // pushes (their documents are read when the pushes go).
    qint64 documentsEncoded() const { return m_documentsEncoded; }
    qint64 changesNoted() const { return m_changesNoted; }
    const RuleDocumentCache &ruleCache() const { return m_ruleCache; }

    // Changes read at most per round.
    static constexpr int batchSize = 500;

private:
    struct Routes;
    struct Checked;
    struct ReadRound;

    void readNext();
    void retryLater();
    void onRead(const ReadRound &round);
    Routes route(const QList<ChangeHead> &changes) const;
    void deliver(const QList<ChangeHead> &heads, const Routes &routes, const Checked &checked);
    void finishRound(qint64 last, bool more);
    void recheckNextSlice();

    DatabaseWorkerPool &m_pool;
    const AccessPolicy &m_policy;
    RuleDocumentCache m_ruleCache;
    ListenerRegistry &m_listeners;
    qint64 m_last = 0;
    qint64 m_documentsRead = 0;
    qint64 m_documentsEncoded = 0;
    qint64 m_changesNoted = 0;
    bool m_reading = false;
    bool m_rangAgain = false;
    QList<ListenerRegistry::Key> m_recheckOrder;
    QSet<ListenerRegistry::Key> m_recheckWaiting;
    bool m_rechecking = false;
};

} // namespace server::net
