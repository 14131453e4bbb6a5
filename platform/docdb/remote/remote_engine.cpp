#include "remote_engine.h"

#include "platform/docdb/document_path.h"
#include "platform/docdb/write_applier.h"

#include <QScopeGuard>

#include <algorithm>

namespace docdb::remote {

RemoteEngine::RemoteEngine(const QString &cacheFile, Emit emitter) : m_cache(cacheFile), m_emit(std::move(emitter))
{
    loadPending();
}

void RemoteEngine::loadPending()
{
    m_pendingPaths.clear();
    const auto batches = m_cache.pending();
    m_pendingBatches = int(batches.size());
    for (const auto &batch : batches) {
        for (const auto &w : batch.writes)
            ++m_pendingPaths[w.path];
    }
}

bool RemoteEngine::put(const wire::WireDocument &document, std::optional<qint64> seq)
{
    const QString &path = document.path;
    const bool knownRevision = document.revision > 0;
    const auto stored = m_storedRevision.constFind(path);
    if (knownRevision && stored != m_storedRevision.cend()) {
        // One document's revisions order its versions whichever way they came: a read answered
        // before a change already stored is older, and the same revision again is nothing new.
        if (*stored >= document.revision)
            return false;
    } else if (seq) {
        const auto known = m_knownSequence.constFind(path);
        if (known != m_knownSequence.cend() && *known > *seq)
            return false;
    }
    if (seq)
        m_knownSequence.insert(path, std::max(*seq, m_knownSequence.value(path, *seq)));
    // A document with writes still queued keeps the device's own view until they are sent.
    if (m_pendingPaths.contains(path))
        return false;
    m_cache.put(path, document.data);
    if (knownRevision)
        m_storedRevision.insert(path, document.revision);
    else
        m_storedRevision.remove(path);
    return true;
}

void RemoteEngine::storeFromServer(const QList<wire::WireDocument> &documents, bool online, std::optional<qint64> seq)
{
    QSet<QString> changed;
    // One commit of the cache file for an answer of many documents.
    m_cache.together([&] {
        for (const auto &document : documents) {
            if (put(document, seq))
                changed.insert(document.path);
        }
    });
    if (online && !m_online) {
        m_online = true;
        notifyAll(changed);
        return;
    }
    notify(changed);
}

void RemoteEngine::setOnline(bool online)
{
    if (m_online == online)
        return;
    m_online = online;
    // Listeners say whether they now answer from the cache.
    notifyAll();
}

DocumentSnapshot RemoteEngine::cachedDocument(const QString &path)
{
    if (!m_cache.document(path))
        throw CloudError::store(codes::unavailable, QStringLiteral("Failed to get document from cache: %1").arg(path));
    DocumentSnapshot snapshot = evaluateDocument(path, shownWrites());
    snapshot.metadata.isFromCache = true;
    return snapshot;
}

DocumentSnapshot RemoteEngine::document(const QString &path)
{
    return evaluateDocument(path, shownWrites());
}

QuerySnapshot RemoteEngine::query(const QueryMatcher &matcher)
{
    return evaluateQuery(matcher, shownWrites());
}

bool RemoteEngine::showsOwnWritesIn(const QString &collectionPath) const
{
    for (auto it = m_pendingPaths.cbegin(); it != m_pendingPaths.cend(); ++it) {
        if (paths::parentCollection(it.key()) == collectionPath)
            return true;
    }
    for (const auto &shown : m_shown) {
        for (auto it = shown.documents.cbegin(); it != shown.documents.cend(); ++it) {
            if (paths::parentCollection(it.key()) == collectionPath)
                return true;
        }
    }
    return false;
}

bool RemoteEngine::storedAsAnswered(const QList<wire::WireDocument> &documents) const
{
    return std::all_of(documents.cbegin(), documents.cend(), [this](const wire::WireDocument &document) {
        return document.revision > 0 && m_storedRevision.value(document.path) == document.revision;
    });
}

bool RemoteEngine::cachedMatches(const QueryMatcher &matcher, const QString &path)
{
    LocalCache::Known known;
    try {
        known = m_cache.document(path);
    } catch (const CloudError &error) {
        if (error.code() != codes::dataLoss)
            throw;
    }
    return known && *known && matcher.matches(**known);
}

QStringList RemoteEngine::leftOut(const QueryMatcher &matcher, const QSet<QString> &answered)
{
    QStringList stale;
    if (!matcher.query().limit) {
        // Without a limit, any other document the cache says matches is stale, wherever it
        // sorts: only those the file's index names beside the answer are read, not the answer
        // again (thousands of closed sessions at each opening of the tickets workspace).
        QStringList others;
        const bool indexed = m_cache.visitCandidates(matcher, [&](const QString &path) {
            if (!answered.contains(path) && !m_pendingPaths.contains(path))
                others.append(path);
        });
        if (indexed) {
            for (const QString &path : std::as_const(others)) {
                if (cachedMatches(matcher, path))
                    stale.append(path);
            }
            return stale;
        }
    }
    if (matcher.query().limit && m_cache.visitsInAnswerOrder(matcher)) {
        // A page: its candidates in order, up to the limit. The server's documents, stored
        // already, are not read back; any other one that matches is stale.
        const int limit = *matcher.query().limit;
        int taken = 0;
        m_cache.visitCandidates(
            matcher,
            [&](const QString &path) {
                if (answered.contains(path)) {
                    ++taken;
                    return;
                }
                if (!m_pendingPaths.contains(path) && cachedMatches(matcher, path)) {
                    stale.append(path);
                    ++taken;
                }
            },
            [&] { return taken >= limit; });
        return stale;
    }
    // With the server's answer stored, a document the cache still puts in the answer sorts
    // within the server's limit: had it still matched, the server would have sent it.
    for (const auto &doc : evaluateQuery(matcher, {}).docs) {
        if (!answered.contains(doc.path) && !m_pendingPaths.contains(doc.path))
            stale.append(doc.path);
    }
    return stale;
}

void RemoteEngine::showPending(const QString &commitId, const QList<Write> &writes)
{
    // The device's guess of the outcome, from what it knows; a document it never saw stays
    // out of the guess for an update, whose outcome only the server knows.
    const Overlay earlier = shownWrites();
    Overlay overlay;
    const Timestamp now = WriteApplier::now();
    for (const auto &w : writes) {
        if (!overlay.contains(w.path)) {
            if (earlier.contains(w.path)) {
                overlay.insert(w.path, earlier.value(w.path));
            } else {
                const LocalCache::Known known = m_cache.document(w.path);
                if (!known && w.kind == Write::Kind::Update)
                    continue;
                overlay.insert(w.path, known ? *known : std::nullopt);
            }
        }
        try {
            overlay[w.path] = WriteApplier::apply(overlay.value(w.path), w, now);
        } catch (const CloudError &) {
            overlay.remove(w.path); // the server will say why
        }
    }
    m_shown.append(Shown{commitId, overlay});
    notify(QSet<QString>(overlay.keyBegin(), overlay.keyEnd()));
}

QSet<QString> RemoteEngine::forgetShown(const QString &commitId)
{
    for (auto it = m_shown.begin(); it != m_shown.end(); ++it) {
        if (it->commitId == commitId) {
            const QSet<QString> paths(it->documents.keyBegin(), it->documents.keyEnd());
            m_shown.erase(it);
            return paths;
        }
    }
    return {};
}

void RemoteEngine::settlePending(const QString &commitId, const QList<wire::WireDocument> &documents,
                                 std::optional<qint64> seq)
{
    QSet<QString> changed = forgetShown(commitId);
    m_cache.together([&] {
        for (const auto &document : documents) {
            if (put(document, seq))
                changed.insert(document.path);
        }
    });
    notify(changed);
}

void RemoteEngine::withdrawPending(const QString &commitId)
{
    notify(forgetShown(commitId));
}

RemoteEngine::Overlay RemoteEngine::shownWrites() const
{
    Overlay all;
    for (const auto &shown : m_shown) {
        for (auto it = shown.documents.cbegin(); it != shown.documents.cend(); ++it)
            all.insert(it.key(), it.value());
    }
    return all;
}

void RemoteEngine::enqueue(const QString &commitId, const QList<Write> &writes)
{
    // The device's own view: what it knows, with the writes applied on top.
    QHash<QString, LocalCache::Known> views;
    const Timestamp now = WriteApplier::now();
    for (const auto &w : writes) {
        if (!views.contains(w.path))
            views.insert(w.path, m_cache.document(w.path));
        LocalCache::Known &view = views[w.path];
        if (!view && w.kind == Write::Kind::Update)
            continue;
        try {
            view = LocalCache::Known(WriteApplier::apply(view ? *view : std::nullopt, w, now));
        } catch (const CloudError &) {
            // An update of a document known missing: the server refuses it when it is sent.
        }
    }
    Overlay known;
    for (auto it = views.cbegin(); it != views.cend(); ++it) {
        if (it.value())
            known.insert(it.key(), *it.value());
    }
    m_cache.enqueue(commitId, writes, known);
    ++m_pendingBatches;
    for (const auto &w : writes) {
        ++m_pendingPaths[w.path];
        // The cache now holds the device's view: the server's revision, even unchanged, replaces it.
        m_storedRevision.remove(w.path);
    }
    forgetShown(commitId);
    notify(QSet<QString>(views.keyBegin(), views.keyEnd()));
}

void RemoteEngine::dequeue(const LocalCache::PendingBatch &batch)
{
    m_cache.dequeue(batch.seq);
    --m_pendingBatches;
    for (const auto &w : batch.writes) {
        if (--m_pendingPaths[w.path] <= 0)
            m_pendingPaths.remove(w.path);
    }
}

void RemoteEngine::addDocumentListener(quint64 id, const QString &path)
{
    m_documentListeners.insert(id, path);
    evaluateListener(id, shownWrites(), {});
}

void RemoteEngine::addQueryListener(quint64 id, const QueryMatcher &matcher, bool changesOnly,
                                    const QList<wire::WireDocument> &answered)
{
    QueryListener listener{std::make_shared<QueryMatcher>(matcher), {}, nullptr, false};
    if (changesOnly)
        listener.changes = std::make_shared<LiveChanges>(matcher);
    m_queryListeners.insert(id, std::move(listener));
    // The answer was just stored: reading its thousands of documents back from the file and
    // decoding them again would only give the same data.
    m_atHand.reserve(answered.size());
    for (const wire::WireDocument &document : answered)
        m_atHand.insert(document.path, &document);
    const auto forget = qScopeGuard([this] { m_atHand.clear(); });
    evaluateListener(id, shownWrites(), {});
}

LocalCache::Known RemoteEngine::storedDocument(const QString &path)
{
    if (const auto hand = m_atHand.constFind(path); hand != m_atHand.cend()) {
        const wire::WireDocument &document = **hand;
        // Still what the cache holds: stored at that revision, no write of the device's over it.
        if (document.revision > 0 && m_storedRevision.value(path) == document.revision && !m_pendingPaths.contains(path))
            return LocalCache::Known(std::in_place, document.data);
    }
    return m_cache.document(path);
}

void RemoteEngine::removeListener(quint64 id)
{
    m_documentListeners.remove(id);
    m_queryListeners.remove(id);
}

qsizetype RemoteEngine::documentsHeld() const
{
    qsizetype held = 0;
    for (const QueryListener &listener : m_queryListeners)
        held += listener.answered.size();
    return held;
}

void RemoteEngine::notifyAll(const QSet<QString> &changed)
{
    const Overlay shown = shownWrites();
    const QList<quint64> ids = m_documentListeners.keys() + m_queryListeners.keys();
    for (quint64 id : ids)
        evaluateListener(id, shown, changed);
}

void RemoteEngine::notify(const QSet<QString> &paths)
{
    if (paths.isEmpty())
        return;
    QSet<QString> collections;
    for (const auto &path : paths)
        collections.insert(paths::parentCollection(path));
    QList<quint64> affected;
    for (auto it = m_documentListeners.cbegin(); it != m_documentListeners.cend(); ++it) {
        if (paths.contains(it.value()))
            affected.append(it.key());
    }
    for (auto it = m_queryListeners.cbegin(); it != m_queryListeners.cend(); ++it) {
        if (collections.contains(it.value().matcher->query().collectionPath))
            affected.append(it.key());
    }
    const Overlay shown = shownWrites();
    for (quint64 id : affected)
        evaluateListener(id, shown, paths);
}

void RemoteEngine::evaluateListener(quint64 id, const Overlay &shown, const QSet<QString> &changed)
{
    try {
        if (auto doc = m_documentListeners.constFind(id); doc != m_documentListeners.cend()) {
            m_emit(ListenerEvent{id, evaluateDocument(doc.value(), shown)});
        } else if (auto query = m_queryListeners.find(id); query != m_queryListeners.end()) {
            if (query->changes) {
                m_emit(ListenerEvent{id, evaluateChanges(query.value(), shown, changed)});
                return;
            }
            QuerySnapshot answer = evaluateQuery(*query->matcher, shown, &query.value(), changed);
            m_emit(ListenerEvent{id, std::move(answer)});
        }
    } catch (const CloudError &error) {
        removeListener(id);
        m_emit(ListenerEvent{id, error});
    }
}

DocumentSnapshot RemoteEngine::evaluateDocument(const QString &path, const Overlay &shown)
{
    DocumentSnapshot snapshot;
    snapshot.path = path;
    std::optional<Map> data;
    const bool beingWritten = shown.contains(path);
    if (beingWritten)
        data = shown.value(path);
    else if (auto known = m_cache.document(path))
        data = *known;
    snapshot.exists = data.has_value();
    snapshot.data = data.value_or(Map{});
    snapshot.metadata.hasPendingWrites = beingWritten || m_pendingPaths.contains(path);
    snapshot.metadata.isFromCache = !m_online;
    return snapshot;
}

QuerySnapshot RemoteEngine::evaluateChanges(QueryListener &listener, const Overlay &shown, const QSet<QString> &changed)
{
    QuerySnapshot snapshot;
    if (!listener.heard) {
        snapshot = listener.changes->reset(evaluateQuery(*listener.matcher, shown).docs);
        listener.heard = true;
    } else {
        // Only the changed documents are read, from the writes on their way or the cache.
        const QString &collectionPath = listener.matcher->query().collectionPath;
        QHash<QString, std::optional<Map>> documents;
        for (const QString &path : changed) {
            if (paths::parentCollection(path) != collectionPath)
                continue;
            std::optional<Map> data;
            if (shown.contains(path)) {
                data = shown.value(path);
            } else {
                try {
                    if (const auto known = m_cache.document(path))
                        data = *known;
                } catch (const CloudError &error) {
                    if (error.code() != codes::dataLoss)
                        throw;
                }
            }
            documents.insert(path, std::move(data));
        }
        m_judged += documents.size();
        snapshot = listener.changes->apply(documents);
    }
    const auto pendingPath = [&](const QString &path) { return shown.contains(path) || m_pendingPaths.contains(path); };
    snapshot.metadata.hasPendingWrites =
        std::any_of(snapshot.changedDocs.cbegin(), snapshot.changedDocs.cend(),
                    [&](const DocumentSnapshot &d) { return pendingPath(d.path); }) ||
        std::any_of(snapshot.leftPaths.cbegin(), snapshot.leftPaths.cend(), pendingPath);
    snapshot.metadata.isFromCache = !m_online;
    return snapshot;
}

QuerySnapshot RemoteEngine::evaluateQuery(const QueryMatcher &matcher, const Overlay &shown, QueryListener *listener,
                                          const QSet<QString> &changed)
{
    const QString &collectionPath = matcher.query().collectionPath;
    Overlay replaced;
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
        if (paths::parentCollection(it.key()) == collectionPath)
            replaced.insert(it.key(), it.value());
    }
    const auto readWhole = [&](const QString &path) -> std::optional<Map> {
        if (listener && !changed.contains(path)) {
            if (auto answered = listener->answered.constFind(path); answered != listener->answered.cend())
                return *answered;
        }
        const auto known = storedDocument(path);
        return known ? *known : std::nullopt;
    };
    QuerySnapshot snapshot;
    const std::optional<int> limit = matcher.query().limit;
    const auto judge = [&](const QString &path) {
        if (replaced.contains(path))
            return;
        std::optional<Map> data;
        try {
            data = readWhole(path);
        } catch (const CloudError &error) {
            if (error.code() != codes::dataLoss)
                throw;
        }
        ++m_judged;
        if (data && matcher.matches(*data))
            snapshot.docs.append(DocumentSnapshot{path, true, std::move(*data), {}});
    };
    // The few documents the file's index names, read whole (a listener's unchanged ones from
    // its last answer), instead of the whole collection kept reduced in memory. A write being
    // shown is judged beside them, so a page ends once it holds its limit of the others.
    if (m_cache.visitCandidates(matcher, judge, [&] { return limit && snapshot.docs.size() >= *limit; })) {
        for (auto it = replaced.cbegin(); it != replaced.cend(); ++it) {
            if (it.value() && matcher.matches(*it.value()))
                snapshot.docs.append(DocumentSnapshot{it.key(), true, *it.value(), {}});
        }
        matcher.orderAndLimit(snapshot.docs);
    } else {
        const auto &kept = m_cache.collectionFields(collectionPath, matcher.topLevelFields());
        m_judged += kept.size();
        snapshot.docs = answerQuery(matcher, kept, replaced, readWhole);
    }
    if (listener) {
        QHash<QString, Map> answered;
        answered.reserve(snapshot.docs.size());
        for (const DocumentSnapshot &doc : std::as_const(snapshot.docs)) {
            if (!replaced.contains(doc.path))
                answered.insert(doc.path, doc.data);
        }
        listener->answered = std::move(answered);
    }
    snapshot.metadata.hasPendingWrites = std::any_of(snapshot.docs.cbegin(), snapshot.docs.cend(), [&](const DocumentSnapshot &d) {
        return replaced.contains(d.path) || m_pendingPaths.contains(d.path);
    });
    snapshot.metadata.isFromCache = !m_online;
    return snapshot;
}

} // namespace docdb::remote
