#include "remote_engine.h"

#include "platform/docdb/document_path.h"
#include "platform/docdb/write_applier.h"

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

void RemoteEngine::put(const QString &path, const std::optional<Map> &data)
{
    // A document with writes still queued keeps the device's own view until they are sent.
    if (!m_pendingPaths.contains(path))
        m_cache.put(path, data);
}

void RemoteEngine::storeFromServer(const QList<wire::WireDocument> &documents, bool online)
{
    QSet<QString> changed;
    for (const auto &document : documents) {
        put(document.path, document.data);
        changed.insert(document.path);
    }
    if (online && !m_online) {
        m_online = true;
        notifyAll();
        return;
    }
    notify(changed, nullptr, false);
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
    DocumentSnapshot snapshot = evaluateDocument(path, nullptr);
    snapshot.metadata.isFromCache = true;
    return snapshot;
}

DocumentSnapshot RemoteEngine::document(const QString &path)
{
    return evaluateDocument(path, nullptr);
}

QuerySnapshot RemoteEngine::query(const QueryMatcher &matcher)
{
    return evaluateQuery(matcher, nullptr);
}

QStringList RemoteEngine::leftOut(const QueryMatcher &matcher, const QSet<QString> &answered)
{
    // With the server's answer stored, a document the cache still puts in the answer sorts
    // within the server's limit: had it still matched, the server would have sent it.
    QStringList stale;
    for (const auto &doc : evaluateQuery(matcher, nullptr).docs) {
        if (!answered.contains(doc.path) && !m_pendingPaths.contains(doc.path))
            stale.append(doc.path);
    }
    return stale;
}

void RemoteEngine::showPending(const QList<Write> &writes)
{
    // The device's guess of the outcome, from what it knows; a document it never saw stays
    // out of the guess for an update, whose outcome only the server knows.
    Overlay overlay;
    const Timestamp now = WriteApplier::now();
    for (const auto &w : writes) {
        if (!overlay.contains(w.path)) {
            const LocalCache::Known known = m_cache.document(w.path);
            if (!known && w.kind == Write::Kind::Update)
                continue;
            overlay.insert(w.path, known ? *known : std::nullopt);
        }
        try {
            overlay[w.path] = WriteApplier::apply(overlay.value(w.path), w, now);
        } catch (const CloudError &) {
            overlay.remove(w.path); // the server will say why
        }
    }
    notify(QSet<QString>(overlay.keyBegin(), overlay.keyEnd()), &overlay, true);
}

void RemoteEngine::withdrawPending(const QList<Write> &writes)
{
    QSet<QString> paths;
    for (const auto &w : writes)
        paths.insert(w.path);
    notify(paths, nullptr, false);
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
    for (const auto &w : writes)
        ++m_pendingPaths[w.path];
    notify(QSet<QString>(views.keyBegin(), views.keyEnd()), nullptr, false);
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
    evaluateListener(id, nullptr, false);
}

void RemoteEngine::addQueryListener(quint64 id, const QueryMatcher &matcher)
{
    m_queryListeners.insert(id, std::make_shared<QueryMatcher>(matcher));
    evaluateListener(id, nullptr, false);
}

void RemoteEngine::removeListener(quint64 id)
{
    m_documentListeners.remove(id);
    m_queryListeners.remove(id);
}

void RemoteEngine::notifyAll()
{
    const QList<quint64> ids = m_documentListeners.keys() + m_queryListeners.keys();
    for (quint64 id : ids)
        evaluateListener(id, nullptr, false);
}

void RemoteEngine::notify(const QSet<QString> &paths, const Overlay *overlay, bool pending)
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
        if (collections.contains(it.value()->query().collectionPath))
            affected.append(it.key());
    }
    for (quint64 id : affected)
        evaluateListener(id, overlay, pending);
}

void RemoteEngine::evaluateListener(quint64 id, const Overlay *overlay, bool pending)
{
    try {
        if (auto doc = m_documentListeners.constFind(id); doc != m_documentListeners.cend()) {
            DocumentSnapshot snapshot = evaluateDocument(doc.value(), overlay);
            snapshot.metadata.hasPendingWrites = snapshot.metadata.hasPendingWrites || (pending && overlay && overlay->contains(doc.value()));
            m_emit(ListenerEvent{id, std::move(snapshot)});
        } else if (auto query = m_queryListeners.constFind(id); query != m_queryListeners.cend()) {
            const auto matcher = query.value();
            QuerySnapshot snapshot = evaluateQuery(*matcher, overlay);
            // Pending only when the answer holds a document of the write.
            snapshot.metadata.hasPendingWrites = snapshot.metadata.hasPendingWrites
                || (pending && overlay
                    && std::any_of(snapshot.docs.cbegin(), snapshot.docs.cend(),
                                   [overlay](const DocumentSnapshot &d) { return overlay->contains(d.path); }));
            m_emit(ListenerEvent{id, std::move(snapshot)});
        }
    } catch (const CloudError &error) {
        removeListener(id);
        m_emit(ListenerEvent{id, error});
    }
}

DocumentSnapshot RemoteEngine::evaluateDocument(const QString &path, const Overlay *overlay)
{
    DocumentSnapshot snapshot;
    snapshot.path = path;
    std::optional<Map> data;
    if (overlay && overlay->contains(path))
        data = overlay->value(path);
    else if (auto known = m_cache.document(path))
        data = *known;
    snapshot.exists = data.has_value();
    snapshot.data = data.value_or(Map{});
    snapshot.metadata.hasPendingWrites = m_pendingPaths.contains(path);
    snapshot.metadata.isFromCache = !m_online;
    return snapshot;
}

QuerySnapshot RemoteEngine::evaluateQuery(const QueryMatcher &matcher, const Overlay *overlay)
{
    const QString &collectionPath = matcher.query().collectionPath;
    Overlay replaced;
    if (overlay) {
        for (auto it = overlay->cbegin(); it != overlay->cend(); ++it) {
            if (paths::parentCollection(it.key()) == collectionPath)
                replaced.insert(it.key(), it.value());
        }
    }
    const auto &kept = m_cache.collectionFields(collectionPath, matcher.topLevelFields());
    QuerySnapshot snapshot;
    snapshot.docs = answerQuery(matcher, kept, replaced, [this](const QString &path) {
        const auto known = m_cache.document(path);
        return known ? *known : std::nullopt;
    });
    snapshot.metadata.hasPendingWrites = std::any_of(snapshot.docs.cbegin(), snapshot.docs.cend(),
                                                     [this](const DocumentSnapshot &d) { return m_pendingPaths.contains(d.path); });
    snapshot.metadata.isFromCache = !m_online;
    return snapshot;
}

} // namespace docdb::remote
