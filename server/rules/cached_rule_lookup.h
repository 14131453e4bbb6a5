#pragma once

#include "access_rules.h"

#include <QHash>

namespace server::rules {

// Reads each document once for as long as it lives: one per request (a commit of ten writes
// in one restaurant reads the caller's member record once). Not for longer: a member switched
// off must be refused at the next request.
class CachedRuleLookup : public RuleLookup {
public:
    explicit CachedRuleLookup(RuleLookup &source) : m_source(source) {}

    std::optional<docdb::Map> document(const QString &path) override;

private:
    RuleLookup &m_source;
    QHash<QString, std::optional<docdb::Map>> m_documents;
};

} // namespace server::rules
