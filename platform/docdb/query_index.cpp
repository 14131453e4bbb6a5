/*
 * Answers queries from memory in two steps. The index keeps each queried collection cut down to
 * the fields its queries read, and answerQuery() picks on those copies, then has the picked
 * documents read whole and tests them again. In both maps an entry holding nullopt means the
 * document is known to be missing, while no entry means nothing is known. changed() carries a
 * write into both maps.
 */
#include "query_index.h"

#include "cloud_error.h"
#include "document_path.h"
#include "value_codec.h"

#include <QLoggingCategory>

namespace docdb {

namespace {

// Counts entries, not bytes; entries for missing documents count too.
constexpr qsizetype wholeDocumentsKept = 2000;

Q_LOGGING_CATEGORY(lcQueryIndex, "orvanel.docdb.query")

// A damaged document fails its own reads, but only drops out of query answers.
template <typename Fn>
auto unlessDamaged(const QString &path, Fn read) -> decltype(read())
{
    // Only dataLoss turns into nullopt. Other errors go on to the caller, so that a failed read is
    // not taken for a missing document.
    try {
        return read();
    } catch (const CloudError &error) {
        if (error.code() != codes::dataLoss)
            throw;
        qCWarning(lcQueryIndex, "Left out of the answer: %s: %s", qPrintable(path), qPrintable(error.toText()));
        return std::nullopt;
    }
}

} // namespace

const QueryIndex::Docs &QueryIndex::collection(const QString &collectionPath, const QSet<QString> &fields,
                                               const Scan &scan)
{
    // With fields {a, b} kept, a query on {a} reuses them, while one on {a, c} scans again for {a,
    // b, c}. Without the union, two queries on different fields would push each other out and scan
    // every time.
    auto it = m_collections.find(collectionPath);
    if (it != m_collections.end() && it->fields.contains(fields))
        return it->docs;
    Collection loaded;
    loaded.fields = fields;
    if (it != m_collections.end())
        loaded.fields.unite(it->fields);
    scan([&loaded](const QString &path, std::optional<QByteArrayView> encoded) {
        const auto fields = unlessDamaged(path, [&]() -> std::optional<Map> {
            return encoded ? std::optional(ValueCodec::decodeFields(*encoded, loaded.fields)) : std::nullopt;
        });
        // A damaged document has bytes but no fields: it gets no entry, rather than one saying it
        // is missing.
        if (fields || !encoded)
            loaded.docs.insert(path, fields);
    });
    // The reference points into m_collections, so it holds only until that map next changes.
    return m_collections.insert(collectionPath, std::move(loaded))->docs;
}

void QueryIndex::changed(const QString &path, const std::optional<Map> &data)
{
    // Only a document already remembered is updated here, whereas an indexed collection also takes
    // in new ones.
    if (auto whole = m_whole.find(path); whole != m_whole.end())
        *whole = data;
    auto indexed = m_collections.find(paths::parentCollection(path));
    if (indexed != m_collections.end())
        indexed->docs.insert(path, data ? std::optional(reducedToFields(*data, indexed->fields)) : std::nullopt);
}

const std::optional<Map> *QueryIndex::whole(const QString &path) const
{
    auto kept = m_whole.constFind(path);
    return kept != m_whole.cend() ? &kept.value() : nullptr;
}

void QueryIndex::rememberWhole(const QString &path, const std::optional<Map> &data)
{
    // No order of use is kept, so a full memory is emptied at once. Pointers handed out by whole()
    // do not outlive this.
    if (m_whole.size() >= wholeDocumentsKept)
        m_whole.clear();
    m_whole.insert(path, data);
}

void QueryIndex::clear()
{
    m_collections.clear();
    m_whole.clear();
}

QList<DocumentSnapshot> answerQuery(const QueryMatcher &matcher, const QueryIndex::Docs &kept,
                                    const QHash<QString, std::optional<Map>> &replaced,
                                    const std::function<std::optional<Map>(const QString &path)> &readWhole)
{
    QList<DocumentSnapshot> picked;
    const auto pick = [&](const QString &path, const std::optional<Map> &data) {
        if (data && matcher.matches(*data))
            picked.append(DocumentSnapshot{path, true, *data, {}});
    };
    // A path in `replaced` hides its kept copy even when its new value is nullopt, which is how a
    // deletion being shown takes effect.
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        if (!replaced.contains(it.key()))
            pick(it.key(), it.value());
    }
    for (auto it = replaced.cbegin(); it != replaced.cend(); ++it)
        pick(it.key(), it.value());
    // Cutting to the limit here means that only documents likely to be answered are read whole.
    matcher.orderAndLimit(picked);

    QList<DocumentSnapshot> answer;
    answer.reserve(picked.size());
    for (auto &doc : picked) {
        // Replacements are whole documents already, and reading them from the store would bring
        // back the state before the write.
        if (replaced.contains(doc.path)) {
            answer.append(std::move(doc));
            continue;
        }
        auto data = unlessDamaged(doc.path, [&] { return readWhole(doc.path); });
        if (data && matcher.matches(*data))
            answer.append(DocumentSnapshot{doc.path, true, std::move(*data), {}});
    }
    // The second reading may have changed the fields sorted by, so the earlier order cannot be
    // relied on.
    matcher.orderAndLimit(answer);
    return answer;
}

} // namespace docdb
