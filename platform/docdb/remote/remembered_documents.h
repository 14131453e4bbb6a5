#pragma once

#include "platform/docdb/shared_container_facts.h"
#include "platform/docdb/wire/wire_codec.h"

#include <QHash>
#include <QString>

#include <list>
#include <optional>

namespace docdb::remote {

// Documents as the server last gave them, with their revisions, so that a transaction can
// plan from them without asking first: its commit carries the revisions as preconditions,
// so a stale copy costs a conflict, never a wrong write. Bounded by count and by an
// estimate of their size; the least recently used go first. One thread at a time.
class RememberedDocuments {
public:
    explicit RememberedDocuments(int maxDocuments = 2000, qint64 maxBytes = 16 * 1024 * 1024);

    // A copy older than the one held (a lower revision of an existing document, as a push
    // sent before a commit's answer may carry) is ignored.
    void remember(const wire::WireDocument &document);
    void remember(const QList<wire::WireDocument> &documents);
    // Marks it as just used.
    std::optional<wire::WireDocument> find(const QString &path);
    void forget(const QString &path);
    void clear();

    int count() const { return int(m_byPath.size()); }
    qint64 bytes() const { return m_bytes; }

private:
    struct Entry {
        wire::WireDocument document;
        qint64 bytes = 0;
    };
    using Order = std::list<Entry>; // most recently used first

    void erase(Order::iterator entry);
    qint64 estimatedBytes(const Map &data);

    int m_maxDocuments;
    qint64 m_maxBytes;
    qint64 m_bytes = 0;
    Order m_order;
    QHash<QString, Order::iterator> m_byPath;
    // The estimates of large fields, which a document remembered again mostly shares with
    // the copy it replaces.
    SharedContainerFacts<qint64> m_fieldBytes;
};

} // namespace docdb::remote
