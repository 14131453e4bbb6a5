#pragma once

#include "server/rules/access_rules.h"
#include "server/store/stored_document.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>

namespace server {
class DocumentDatabase;
}

namespace server::net {

// The documents the rules consult (member records, restaurants ...), shared by every worker
// and kept current by the change feed: checking one change for hundreds of listeners reads
// each of them once, not once per listener.
class RuleDocumentCache {
public:
    using Content = std::optional<docdb::Map>; // nullopt: the document does not exist

    // nullopt: not kept.
    std::optional<Content> find(const QString &path) const;
    // Count of change batches applied so far; a read started before the latest one may be stale.
    quint64 generation() const;
    // Keeps a document read from the database, unless changes were applied since the read began.
    void fill(const QString &path, const Content &content, quint64 generationAtRead);
    // Whether the feed must bring the content of a change of this document: kept, or named by `keep`.
    bool wants(const QString &path, const std::function<bool(const QString &)> &keep) const;
    // The feed's changes: documents kept take their new content, and those `keep` names join.
    // `unread`: the other documents of the same changes, whose content was not read because
    // the cache did not want them; one kept since (from a read that may predate its change) goes.
    void applyChanges(const QList<Change> &changes, const std::function<bool(const QString &)> &keep,
                      const QStringList &unread = {});
    void clear();

    // Beyond this many documents the cache starts again empty.
    static constexpr qsizetype maxDocuments = 50000;

private:
    void insert(const QString &path, const Content &content);

    mutable std::mutex m_mutex;
    QHash<QString, Content> m_documents;
    quint64 m_generation = 0;
};

// The rules' view of the database for one request on a worker: through the shared cache when
// given (fan-out, reads), else straight from the database (commits: always current). Each
// document is read at most once per request.
class DatabaseRuleLookup final : public rules::RuleLookup {
public:
    DatabaseRuleLookup(DocumentDatabase &database, RuleDocumentCache *cache);
    std::optional<docdb::Map> document(const QString &path) override;

private:
    DocumentDatabase &m_database;
    RuleDocumentCache *m_cache;
    QHash<QString, RuleDocumentCache::Content> m_read;
};

} // namespace server::net
