/*
 * Keeps documents in a list ordered by last use, with a hash from path to list node; both change
 * together, so a path has one entry. Remembering puts the document at the front, then drops
 * entries from the back until both limits hold. The byte total is the sum of the sizes stored in
 * the entries.
 */
#include "remembered_documents.h"

namespace docdb::remote {

namespace {

// Roughly what a value holds in memory: enough to bound the table, not an exact count.
qint64 estimatedBytes(const Value &value);

// For example, {"a": "hello"} counts 16 + 48 + 2 + (32 + 10) = 108.
qint64 estimatedBytes(const Map &map)
{
    qint64 total = 16;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        total += 48 + 2 * it.key().size() + estimatedBytes(it.value());
    return total;
}

qint64 estimatedBytes(const Value &value)
{
    if (const Map *map = value.asMap())
        return estimatedBytes(*map);
    if (const Array *array = value.asArray()) {
        qint64 total = 16;
        for (const Value &element : *array)
            total += estimatedBytes(element);
        return total;
    }
    if (const QString *text = value.asString())
        return 32 + 2 * text->size();
    if (value.isBytes())
        return 32 + value.toBytes().size();
    return 32;
}

} // namespace

RememberedDocuments::RememberedDocuments(int maxDocuments, qint64 maxBytes)
    : m_maxDocuments(maxDocuments), m_maxBytes(maxBytes)
{
}

void RememberedDocuments::remember(const wire::WireDocument &document)
{
    const auto held = m_byPath.constFind(document.path);
    if (held != m_byPath.cend()) {
        const qint64 heldRevision = (*held)->document.revision;
        // A revision of 0 or less skips this check and replaces whatever is held. An equal one
        // replaces it too, which moves the document to the front.
        if (document.revision > 0 && heldRevision > document.revision)
            return;
        erase(*held);
    }
    const qint64 bytes = 64 + 2 * document.path.size() + (document.data ? estimatedBytes(*document.data) : 0);
    m_order.push_front(Entry{document, bytes});
    m_byPath.insert(document.path, m_order.begin());
    m_bytes += bytes;
    // The new entry goes last: one that alone exceeds the byte limit empties the table, itself
    // included.
    while (!m_order.empty() && (count() > m_maxDocuments || m_bytes > m_maxBytes))
        erase(std::prev(m_order.end()));
}

void RememberedDocuments::remember(const QList<wire::WireDocument> &documents)
{
    for (const auto &document : documents)
        remember(document);
}

std::optional<wire::WireDocument> RememberedDocuments::find(const QString &path)
{
    const auto held = m_byPath.constFind(path);
    if (held == m_byPath.cend())
        return std::nullopt;
    // Splicing relinks the node without copying it, so the iterator held in m_byPath stays valid.
    m_order.splice(m_order.begin(), m_order, *held);
    return m_order.front().document;
}

void RememberedDocuments::forget(const QString &path)
{
    const auto held = m_byPath.constFind(path);
    if (held != m_byPath.cend())
        erase(*held);
}

void RememberedDocuments::clear()
{
    m_order.clear();
    m_byPath.clear();
    m_fieldBytes = {};
    m_bytes = 0;
}

// As the free estimate, with the large fields looked up first.
qint64 RememberedDocuments::estimatedBytes(const Map &data)
{
    constexpr qint64 smallestRememberedField = 4 * 1024;
    qint64 total = 16;
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        total += 48 + 2 * it.key().size();
        const Value &value = it.value();
        if (const qint64 *known = m_fieldBytes.find(value)) {
            total += *known;
            continue;
        }
        // Qualified because the member of the same name hides the free functions.
        const qint64 bytes = remote::estimatedBytes(value);
        if (bytes >= smallestRememberedField)
            m_fieldBytes.remember(value, bytes);
        total += bytes;
    }
    return total;
}

void RememberedDocuments::erase(Order::iterator entry)
{
    m_bytes -= entry->bytes;
    // The path is read from the entry, so the list node must go last.
    m_byPath.remove(entry->document.path);
    m_order.erase(entry);
}

} // namespace docdb::remote
