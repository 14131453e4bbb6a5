#pragma once

#include "platform/docdb/value.h"

#include <QHash>
#include <QString>

#include <list>

namespace docdb {

// The documents decoded lately, up to a memory budget, the least recently used leaving
// first: answers read again (a listener's, a screen's) cost no decoding, and memory stays
// bounded however long the history grows. The owner forgets every document that changes.
// One pass (a query's answer) never evicts what it used itself: an answer larger than the
// budget keeps its first documents and decodes the others, instead of evicting each
// document just before it is needed again.
class DecodedDocuments {
public:
    explicit DecodedDocuments(qsizetype budgetBytes) : m_budget(budgetBytes) {}

    struct Entry {
        qint64 revision = 0;
        qsizetype encodedSize = 0;
        Map data;
    };

    // Starts a pass: what is used from here on is kept over what was not.
    void beginPass() { ++m_pass; }

    // The document as last decoded; null when not kept.
    const Entry *find(const QString &path);
    // `encodedSize` stands for the memory the decoded document takes.
    void keep(const QString &path, qint64 revision, const Map &data, qsizetype encodedSize);
    void forget(const QString &path);
    void clear();

private:
    struct Slot {
        Entry entry;
        qsizetype cost = 0;
        quint64 pass = 0;
        std::list<QString>::iterator use;
    };
    void evictOverBudget();

    qsizetype m_budget;
    qsizetype m_used = 0;
    quint64 m_pass = 0;
    QHash<QString, Slot> m_slots;
    std::list<QString> m_uses; // most recent first
};

} // namespace docdb
