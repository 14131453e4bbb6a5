#pragma once

#include "platform/docdb/cache/local_cache.h"
#include "platform/docdb/listener_event.h"
#include "platform/docdb/live_changes.h"
#include "platform/docdb/query_matcher.h"
#include "platform/docdb/snapshot.h"
#include "platform/docdb/wire/wire_codec.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <memory>

namespace docdb::remote {

// The worker side of RemoteDocumentStore: the local cache with its queue of offline
// writes, and the listeners evaluated on it. It never talks to the server: the store
// hands it what the server answered. Used by one thread at a time.
class RemoteEngine {
public:
    using Emit = std::function<void(ListenerEvent)>;
    using Overlay = QHash<QString, std::optional<Map>>;

    RemoteEngine(const QString &cacheFile, Emit emitter);

    // Documents as the server holds them now (from an answer or a push); listeners of them
    // hear of it. `seq`: the change sequence they are at least as new as; a document already
    // known at a later one is left as it is (pushes may come after a later answer).
    // `online`: the server answered, so snapshots no longer come from the cache.
    void storeFromServer(const QList<wire::WireDocument> &documents, bool online, std::optional<qint64> seq);
    void setOnline(bool online);

    // From the cache only: "unavailable" when the device never knew the document.
    DocumentSnapshot cachedDocument(const QString &path);
    DocumentSnapshot document(const QString &path);
    QuerySnapshot query(const QueryMatcher &matcher);
    // Documents the cache still answers for a query that the server's complete answer
    // left out: changed or gone meanwhile, to be read again.
    QStringList leftOut(const QueryMatcher &matcher, const QSet<QString> &answered);
    // Whether a write of this device, queued or on its way, shows in the collection's answers.
    bool showsOwnWritesIn(const QString &collectionPath) const;
    // Whether the cache holds each of these documents at its revision (none newer, from a push
    // that came before the answer).
    bool storedAsAnswered(const QList<wire::WireDocument> &documents) const;

    // A plain write on its way: listeners see it at once, as pending, until it is settled
    // (the server's documents replace it), withdrawn (refused) or queued.
    void showPending(const QString &commitId, const QList<Write> &writes);
    void settlePending(const QString &commitId, const QList<wire::WireDocument> &documents, std::optional<qint64> seq);
    void withdrawPending(const QString &commitId);
    void enqueue(const QString &commitId, const QList<Write> &writes);
    QList<LocalCache::PendingBatch> pending() { return m_cache.pending(); }
    void dequeue(const LocalCache::PendingBatch &batch);
    int pendingBatches() const { return m_pendingBatches; }
    qint64 cacheDocumentsDecoded() const { return m_cache.documentsDecoded(); }

    void addDocumentListener(quint64 id, const QString &path);
    // `answered`: the server's answer to the listen, stored already: its documents the cache
    // still holds at their revision are taken from it rather than read back from the file.
    void addQueryListener(quint64 id, const QueryMatcher &matcher, bool changesOnly = false,
                          const QList<wire::WireDocument> &answered = {});
    void removeListener(quint64 id);

    // Documents the query listeners keep from their last answers.
    qsizetype documentsHeld() const;
    // Documents listeners have judged against their queries since the engine opened.
    qint64 documentsJudged() const { return m_judged; }

private:
    // Whether the cache's copy of the document (a damaged one: no) matches the query.
    bool cachedMatches(const QueryMatcher &matcher, const QString &path);

    struct Shown {
        QString commitId;
        Overlay documents;
    };
    struct QueryListener {
        std::shared_ptr<QueryMatcher> matcher;
        // Its last answer's documents as the cache held them, read again only once changed:
        // a listened collection of thousands of print jobs is not read whole at each change.
        QHash<QString, Map> answered;
        // A listener of changes only keeps the paths of its answer instead, and hears the
        // changed documents alone once it has heard its first answer.
        std::shared_ptr<LiveChanges> changes;
        bool heard = false;
    };

    void loadPending();
    // Whether the cache now holds something new for the document.
    bool put(const wire::WireDocument &document, std::optional<qint64> seq);
    QSet<QString> forgetShown(const QString &commitId);
    // Every write on its way, the later over the earlier.
    Overlay shownWrites() const;
    void notify(const QSet<QString> &paths);
    // `changed`: the documents stored anew since the listeners last heard.
    void notifyAll(const QSet<QString> &changed = {});
    void evaluateListener(quint64 id, const Overlay &shown, const QSet<QString> &changed);
    DocumentSnapshot evaluateDocument(const QString &path, const Overlay &shown);
    QuerySnapshot evaluateChanges(QueryListener &listener, const Overlay &shown, const QSet<QString> &changed);
    QuerySnapshot evaluateQuery(const QueryMatcher &matcher, const Overlay &shown, QueryListener *listener = nullptr,
                                const QSet<QString> &changed = {});
    // A document as the cache holds it, from the answer at hand when it is that revision.
    LocalCache::Known storedDocument(const QString &path);

    LocalCache m_cache;
    Emit m_emit;
    bool m_online = false;
    int m_pendingBatches = 0;
    QHash<QString, int> m_pendingPaths;
    QList<Shown> m_shown;
    QHash<QString, qint64> m_knownSequence;
    // The server's revision each document was last stored at: the same revision again (a read
    // of every print job, at each retry pass) is neither written nor heard again.
    QHash<QString, qint64> m_storedRevision;
    QHash<quint64, QString> m_documentListeners;
    QHash<quint64, QueryListener> m_queryListeners;
    qint64 m_judged = 0;
    // While a listener added with its answer hears it first: that answer's documents by path.
    QHash<QString, const wire::WireDocument *> m_atHand;
};

} // namespace docdb::remote
