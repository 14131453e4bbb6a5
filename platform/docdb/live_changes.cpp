/*
 * Turns complete answers and batches of changed documents into snapshots of differences, by
 * comparing a digest of each document with the one kept for its path. Both entry points read and
 * update the same digests, so each call reports relative to the one before it.
 */
#include "live_changes.h"

#include "cloud_error.h"
#include "document_path.h"
#include "value_codec.h"

#include <atomic>

namespace docdb {

namespace {

size_t digest(const Map &data)
{
    try {
        return qHash(ValueCodec::encode(data));
    } catch (const CloudError &) {
        // Not storable as it stands: told as changed each time.
        static std::atomic<size_t> unique{0};
        return ++unique;
    }
}

} // namespace

QuerySnapshot LiveChanges::reset(const QList<DocumentSnapshot> &answer)
{
    QHash<QString, size_t> digests;
    digests.reserve(answer.size());
    QuerySnapshot snapshot;
    for (const DocumentSnapshot &doc : answer) {
        const size_t now = digest(doc.data);
        digests.insert(doc.path, now);
        const auto before = m_digests.constFind(doc.path);
        if (before == m_digests.cend() || *before != now)
            snapshot.changedDocs.append(doc);
    }
    // A path held before and absent from the new answer has left it. This needs the old digests,
    // so it runs before they are replaced below.
    for (auto it = m_digests.cbegin(); it != m_digests.cend(); ++it) {
        if (!digests.contains(it.key()))
            snapshot.leftPaths.append(it.key());
    }
    m_digests = std::move(digests);
    return snapshot;
}

QuerySnapshot LiveChanges::apply(const QHash<QString, std::optional<Map>> &changed)
{
    const QString &collectionPath = m_matcher.query().collectionPath;
    QuerySnapshot snapshot;
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        if (paths::parentCollection(it.key()) != collectionPath)
            continue;
        if (it.value() && m_matcher.matches(*it.value())) {
            const size_t now = digest(*it.value());
            auto held = m_digests.find(it.key());
            // The same digest means the document was written again with equal data, so nothing is
            // reported.
            if (held != m_digests.end() && *held == now)
                continue;
            m_digests.insert(it.key(), now);
            snapshot.changedDocs.append(DocumentSnapshot{it.key(), true, *it.value(), {}});
        } else if (m_digests.remove(it.key())) {
            // Reached only when the path was held: a document that never matched produces no
            // departure.
            snapshot.leftPaths.append(it.key());
        }
    }
    return snapshot;
}

} // namespace docdb
