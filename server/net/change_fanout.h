#pragma once

#include "listener_registry.h"
#include "rule_document_cache.h"

#include "server/store/stored_document.h"

#include <QObject>

namespace server::net {

class AccessPolicy;
class DatabaseWorkerPool;
struct PushedChange;

// Brings every committed change to the listeners that follow it, through this process's own
// reading of the change log (so that changes committed through another server arrive too).
// One read at a time: a doorbell rung meanwhile starts the next read when it is done. Each
// change is checked against the read rules once per account and query, with a cache of the
// documents the rules consult that the same log keeps current: never a database read per
// device. Main thread.
class ChangeFanout : public QObject {
    Q_OBJECT

public:
    // `sequence`: the change log is followed from after this one.
    ChangeFanout(DatabaseWorkerPool &pool, const AccessPolicy &policy, ListenerRegistry &listeners, qint64 sequence,
                 QObject *parent = nullptr);

    // Something was committed: read the log after the last sequence seen.
    void ring();
    // Judges these listeners again and ends those their account may no longer follow.
    void recheck(const QList<ListenerRegistry::Listener> &listeners);

    qint64 lastSequence() const { return m_last; }

    // Changes read at most per round.
    static constexpr int batchSize = 500;

private:
    struct Routes;
    struct Checked;

    void readNext();
    void retryLater();
    void onRead(const ChangeBatch &batch, bool affectsAccess);
    Routes route(const ChangeBatch &batch) const;
    void deliver(const Routes &routes, const Checked &checked);
    void finishRound(qint64 last, bool more);

    DatabaseWorkerPool &m_pool;
    const AccessPolicy &m_policy;
    RuleDocumentCache m_ruleCache;
    ListenerRegistry &m_listeners;
    qint64 m_last = 0;
    bool m_reading = false;
    bool m_rangAgain = false;
};

} // namespace server::net
