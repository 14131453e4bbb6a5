/*
 * Follows the database's change log and pushes each change to the listeners allowed to see it. A
 * round reads a batch of the log on a worker and brings the rule cache up to date, routes the
 * changes to listeners, reads and judges the routed documents on a worker again, then delivers and
 * moves the log position on. Rounds never overlap, so pushes keep the log's order. Beside them, a
 * change that affects access queues every listener to be judged again, slice by slice, and those
 * refused are ended. Workers use the policy and the rule cache by reference, so both must outlive
 * the work.
 */
#include "change_fanout.h"

#include "platform/docdb/french_error_texts.h"

#include "access_policy.h"
#include "client_session.h"
#include "database_worker_pool.h"
#include "device_socket.h"
#include "document_operations.h"
#include "rule_document_cache.h"
#include "wire_answers.h"

#include <QTimer>

#include <algorithm>

namespace server::net {

namespace {

// A listener judged again, with the account it was judged for.
struct AccessCheck {
    ListenerRegistry::Key key;
    // Compared with the session's account when the verdict comes back, so that a refusal for one
    // account does not end a listener now held by another.
    QString callerKey;
    std::optional<rules::Caller> caller;
    ListenTarget target;
};

using Refusals = QList<std::pair<ListenerRegistry::Key, QString>>;

} // namespace

// One read of the log, with the documents taken for the rule cache on the way.
struct ChangeFanout::ReadRound {
    ChangeHeads heads;
    ChangedDocuments documents;
    bool affectsAccess = false;
};

// Which listener follows which changes of a batch. Listeners of one account that follow the
// same kind of target (a document, or the same query) form one audience, judged once.
struct ChangeFanout::Routes {
    struct Route {
        ListenerRegistry::Key key;
        QString callerKey;
        QString audience;
        // Positions in the batch's list of heads, in log order; the other sets of changes here and
        // in Checked use the same numbering.
        QList<int> changes;
    };
    struct Audience {
        std::optional<rules::Caller> caller;
        ListenTarget target; // the query for a query audience; empty for documents
        // Only the changes to read and judge now; noted ones appear in the routes alone.
        QSet<int> changes;
    };
    QList<Route> routes;
    QHash<QString, Audience> audiences;
    QSet<int> changes; // routed to some listener, to be read now
    // Routed only to listeners that hold their pushes until their devices read: noted, and
    // read once the first of them is sent (only the latest version of each goes then).
    QSet<int> noted;
};

// The routed changes encoded once, and the changes each audience may see.
struct ChangeFanout::Checked {
    // By position in the batch. A change missing here was held back and is judged for no audience.
    QHash<int, PushedChange> encoded;
    QHash<QString, QSet<int>> allowed;
    int documentsRead = 0;
    int documentsEncoded = 0;
};

ChangeFanout::ChangeFanout(DatabaseWorkerPool &pool, const AccessPolicy &policy, ListenerRegistry &listeners,
                           qint64 sequence, QObject *parent)
    : QObject(parent), m_pool(pool), m_policy(policy), m_listeners(listeners), m_last(sequence)
{
}

// Rings during a round are folded into one flag: three of them cause a single further read, which
// takes up whatever the log holds by then.
void ChangeFanout::ring()
{
    if (m_reading) {
        m_rangAgain = true;
        return;
    }
    readNext();
}

void ChangeFanout::readNext()
{
    m_reading = true;
    // Cleared before the log is read, so a ring that arrives during the read is remembered and
    // leads to another round.
    m_rangAgain = false;
    const AccessPolicy &policy = m_policy;
    RuleDocumentCache &cache = m_ruleCache;
    m_pool.run<ReadRound>(
        this,
        [since = m_last, &policy, &cache](DatabaseWorker &worker) {
            ReadRound round;
            round.heads = worker.documents.changeHeadsSince(since, batchSize);
            const auto affects = [&policy](const QString &path) { return policy.affectsAccess(path); };
            // The rule cache follows the log before any listener of these changes is judged.
            if (round.heads.complete) {
                QList<ChangeHead> wanted;
                QStringList unread;
                for (const ChangeHead &head : round.heads.changes) {
                    if (cache.wants(head.path, affects))
                        wanted.append(head);
                    else
                        unread.append(head.path);
                }
                // Only documents the rule cache wants are read here. They travel on with the
                // round, so the second step need not read them again.
                round.documents = worker.documents.changedDocuments(wanted);
                QList<Change> changes;
                changes.reserve(wanted.size());
                for (const ChangeHead &head : wanted)
                    changes.append({head.sequence, round.documents.byPath.value(head.path)});
                cache.applyChanges(changes, affects, unread);
            } else {
                // With a gap in the log, changes to cached rule documents may have been missed, so
                // nothing kept can be relied on.
                cache.clear();
            }
            round.affectsAccess = std::any_of(round.heads.changes.cbegin(), round.heads.changes.cend(),
                                              [&](const ChangeHead &head) { return affects(head.path); });
            return round;
        },
        [this](WorkOutcome<ReadRound> outcome) {
            if (outcome.error) {
                qWarning("Lecture du journal des changements impossible: %s", qPrintable(docdb::frenchErrorText(*outcome.error)));
                // m_last has not moved, so the same batch is read again.
                retryLater();
                return;
            }
            onRead(*outcome.value);
        },
        DatabaseWorkerPool::Priority::First);
}

// m_reading stays true during the wait, so a ring only sets its flag and cannot start a second
// round beside the delayed one.
void ChangeFanout::retryLater()
{
    QTimer::singleShot(1000, this, &ChangeFanout::readNext);
}

void ChangeFanout::onRead(const ReadRound &round)
{
    const ChangeHeads &heads = round.heads;
    m_documentsRead += round.documents.readFromDatabase;
    if (!heads.complete)
        qWarning("Journal des changements elague avant d'etre lu (apres %lld): des ecoutes ont manque des changements",
                 m_last);
    if (round.affectsAccess)
        recheck(m_listeners.all());
    // A full batch may have left changes behind it. If it ended exactly at the log's end, the
    // extra round merely finds nothing.
    const bool more = heads.changes.size() >= batchSize;
    // Keeps the position from moving backwards: at 40, a read that reports 0 leaves it at 40.
    const qint64 last = std::max(m_last, heads.last);
    const Routes routes = route(heads.changes);
    // Each change is either followed by nobody or only noted, and a noted change is delivered from
    // its head, so an empty Checked is enough.
    if (routes.changes.isEmpty()) {
        deliver(heads.changes, routes, Checked{});
        finishRound(last, more);
        return;
    }
    const AccessPolicy &policy = m_policy;
    RuleDocumentCache &cache = m_ruleCache;
    m_pool.run<Checked>(
        this,
        [changes = heads.changes, routed = routes.changes, known = round.documents.byPath, last,
         audiences = routes.audiences, &policy, &cache](DatabaseWorker &worker) {
            Checked checked;
            QList<ChangeHead> missing;
            for (int index : routed) {
                if (!known.contains(changes[index].path))
                    missing.append(changes[index]);
            }
            const ChangedDocuments read = worker.documents.changedDocuments(missing);
            checked.documentsRead = read.readFromDatabase;
            const auto documentOf = [&](int index) {
                const QString &path = changes[index].path;
                const auto found = known.constFind(path);
                return found != known.cend() ? *found : read.byPath.value(path);
            };
            // A document read at a later revision than the log gave was written since, perhaps
            // after a change of access the rule cache has not seen yet: shown only when the log
            // after this batch holds no change the rules follow, else it goes with its own
            // change, judged in a later round.
            const auto newer = [&](int index) {
                // If the log says revision 7 and the stored document is at 8, it is newer. A
                // document without data is not counted, whatever its revision.
                const StoredDocument document = documentOf(index);
                return document.data && document.revision != changes[index].revision;
            };
            bool rulesCurrent = true;
            // The log is looked at again only when some document is newer; otherwise the rule
            // cache already stands where these changes do.
            if (std::any_of(routed.cbegin(), routed.cend(), newer)) {
                const ChangeHeads after = worker.documents.changeHeadsSince(last, batchSize);
                const auto affects = [&policy](const QString &path) { return policy.affectsAccess(path); };
                // An incomplete or full batch cannot show that no access change lies further on,
                // so it counts as not current.
                rulesCurrent = after.complete && after.changes.size() < batchSize
                    && std::none_of(after.changes.cbegin(), after.changes.cend(),
                                    [&](const ChangeHead &head) { return cache.wants(head.path, affects); });
            }
            // A document changed twice in the batch is pushed as stored now for both: encoded once.
            QHash<QString, QByteArray> bytesOf;
            for (int index : routed) {
                const QString &path = changes[index].path;
                // Leaving the position out of encoded is what holds the change back: the audience
                // loop below skips positions it does not find there.
                if (!rulesCurrent && newer(index))
                    continue;
                const StoredDocument document = documentOf(index);
                auto bytes = bytesOf.constFind(path);
                if (bytes == bytesOf.cend()) {
                    bytes = bytesOf.insert(path, storedDocumentCbor(document));
                    ++checked.documentsEncoded;
                }
                // Each change keeps its own sequence even when the bytes are shared: changes 12
                // and 15 of one path give two entries with the same content.
                checked.encoded.insert(index, {changes[index].sequence, *bytes, path});
            }
            DatabaseRuleLookup lookup(worker.documents, &cache);
            // One verdict per audience and change: three devices of one account following the same
            // query cost one check for each document, not three.
            for (auto it = audiences.constBegin(); it != audiences.constEnd(); ++it) {
                QSet<int> &allowed = checked.allowed[it.key()];
                for (int index : it->changes) {
                    if (checked.encoded.contains(index)
                        && allowsSight(policy, it->caller, it->target, documentOf(index), lookup))
                        allowed.insert(index);
                }
            }
            return checked;
        },
        [this, changes = heads.changes, routes, last, more](WorkOutcome<Checked> outcome) {
            if (outcome.error) {
                qWarning("Verification des changements impossible: %s", qPrintable(docdb::frenchErrorText(*outcome.error)));
                // Nothing of this batch has been delivered yet, so reading it again from m_last
                // pushes nothing twice.
                retryLater();
                return;
            }
            m_documentsRead += outcome.value->documentsRead;
            m_documentsEncoded += outcome.value->documentsEncoded;
            deliver(changes, routes, *outcome.value);
            finishRound(last, more);
        },
        DatabaseWorkerPool::Priority::First);
}

// Whether a change is noted is settled for the change as a whole: a single query listener, or one
// that does not hold its pushes, makes it be read now, and the holding listeners then get the full
// version too.
ChangeFanout::Routes ChangeFanout::route(const QList<ChangeHead> &changes) const
{
    Routes routes;
    // Holds positions rather than pointers, because appending to routes.routes may move its
    // elements.
    QHash<ListenerRegistry::Key, qsizetype> routeOf;
    for (int index = 0; index < changes.size(); ++index) {
        const QList<ListenerRegistry::Key> keys = m_listeners.listenersOf(changes[index].path);
        // A query listener's pushes are judged on the document's data: read now.
        const bool noted = !keys.isEmpty() && std::all_of(keys.cbegin(), keys.cend(), [&](const ListenerRegistry::Key &key) {
            return !m_listeners.target(key).isQuery() && key.session->holdsPushesFor(key.listenId);
        });
        for (const ListenerRegistry::Key &key : keys) {
            auto found = routeOf.constFind(key);
            if (found == routeOf.constEnd()) {
                const QString callerKey = key.session->callerKey();
                ListenTarget target = m_listeners.target(key);
                // Base64 contains no line break, so the last one in the key always separates the
                // account from the query signature.
                const QString audience = callerKey + QLatin1Char('\n') + QString::fromLatin1(target.querySignature.toBase64());
                if (!routes.audiences.contains(audience)) {
                    if (!target.isQuery())
                        target = ListenTarget{};
                    // The caller is taken now, together with its key; deliver() drops the route if
                    // the session has changed account by then.
                    routes.audiences.insert(audience, {key.session->caller(), std::move(target), {}});
                }
                found = routeOf.insert(key, routes.routes.size());
                routes.routes.append({key, callerKey, audience, {}});
            }
            Routes::Route &route = routes.routes[*found];
            // Added before the test for noted, so the route lists both kinds and deliver() can
            // send them in log order.
            route.changes.append(index);
            if (noted)
                continue;
            routes.audiences[route.audience].changes.insert(index);
            routes.changes.insert(index);
        }
        if (noted)
            routes.noted.insert(index);
    }
    return routes;
}

void ChangeFanout::deliver(const QList<ChangeHead> &heads, const Routes &routes, const Checked &checked)
{
    m_changesNoted += routes.noted.size();
    const SocketHandoverBatch batch;
    for (const Routes::Route &route : routes.routes) {
        // Gone, or signed in as someone else since: that account's listeners were judged again.
        if (!m_listeners.contains(route.key) || route.key.session->callerKey() != route.callerKey)
            continue;
        const QSet<int> allowed = checked.allowed.value(route.audience);
        QList<PushedChange> changes;
        for (int index : route.changes) {
            if (routes.noted.contains(index)) {
                const ChangeHead &head = heads[index];
                // Sent without content, with the path and revision for a later read: an existing
                // document at revision 7 carries 7, a deleted one 0.
                changes.append({head.sequence, {}, head.path, true, head.exists ? head.revision : 0});
            } else if (allowed.contains(index)) {
                // A change that was refused or held back is in neither set and is left out without
                // a word to the device.
                changes.append(checked.encoded.value(index));
            }
        }
        route.key.session->pushChanges(route.key.listenId, changes);
    }
}

// Runs only after delivery, so a failed round never moves the position past changes that were not
// handed on. m_reading is released only when no further round is due.
void ChangeFanout::finishRound(qint64 last, bool more)
{
    m_last = last;
    if (more || m_rangAgain)
        readNext();
    else
        m_reading = false;
}

// Each listener waits in the queue at most once: the set answers whether it is there, the list
// keeps the order. If a slice is already running, its end picks up the additions.
void ChangeFanout::recheck(const QList<ListenerRegistry::Listener> &listeners)
{
    for (const ListenerRegistry::Listener &listener : listeners) {
        if (!m_recheckWaiting.contains(listener.key)) {
            m_recheckWaiting.insert(listener.key);
            m_recheckOrder.append(listener.key);
        }
    }
    if (!m_rechecking)
        recheckNextSlice();
}

void ChangeFanout::recheckNextSlice()
{
    QList<AccessCheck> checks;
    qsizetype taken = 0;
    // Listeners that have gone are taken off the queue but do not count towards the slice, so an
    // empty slice means the queue is exhausted.
    while (taken < m_recheckOrder.size() && checks.size() < recheckSliceSize) {
        const ListenerRegistry::Key key = m_recheckOrder[taken++];
        // Removed before the check runs, so an access change arriving meanwhile can queue the
        // listener again and get it a fresh verdict.
        m_recheckWaiting.remove(key);
        // Judged as the listener and its account are now.
        if (m_listeners.contains(key))
            checks.append({key, key.session->callerKey(), key.session->caller(), m_listeners.target(key)});
    }
    m_recheckOrder.remove(0, taken);
    m_rechecking = !checks.isEmpty();
    if (checks.isEmpty())
        return;
    const AccessPolicy &policy = m_policy;
    RuleDocumentCache &cache = m_ruleCache;
    m_pool.run<Refusals>(
        this,
        [checks, &policy, &cache](DatabaseWorker &worker) {
            QStringList paths;
            for (const AccessCheck &check : checks) {
                if (!check.target.isQuery())
                    paths.append(check.target.documentPath);
            }
            // Several listeners may follow one document; it is read once for them all.
            paths.removeDuplicates();
            QHash<QString, StoredDocument> documents;
            for (const StoredDocument &document : worker.documents.read(paths))
                documents.insert(document.path, document);
            DatabaseRuleLookup lookup(worker.documents, &cache);
            Refusals refused;
            for (const AccessCheck &check : checks) {
                // A query listener is judged on its query as a whole, a document listener on the
                // document as stored now. One that was not returned by the read is judged as an
                // absent document at revision 0, so its path still counts.
                const bool allowed = check.target.isQuery()
                    ? policy.allowsQuery(check.caller, *check.target.query, lookup)
                    : policy.allowsRead(check.caller, documents.value(check.target.documentPath,
                                                                      {check.target.documentPath, 0, std::nullopt}),
                                        lookup);
                if (!allowed)
                    refused.append({check.key, check.callerKey});
            }
            return refused;
        },
        [this](WorkOutcome<Refusals> outcome) {
            if (outcome.error) {
                qWarning("Nouvelle verification des ecoutes impossible: %s", qPrintable(docdb::frenchErrorText(*outcome.error)));
            } else {
                for (const auto &[key, callerKey] : *outcome.value) {
                    // The listener may have ended, or its session changed account, while the
                    // worker was judging; the refusal then no longer concerns it.
                    if (m_listeners.contains(key) && key.session->callerKey() == callerKey)
                        key.session->endListen(key.listenId, permissionDenied());
                }
            }
            // Slices run one after another: each starts the next, until an empty one clears
            // m_rechecking.
            recheckNextSlice();
        });
}

} // namespace server::net
