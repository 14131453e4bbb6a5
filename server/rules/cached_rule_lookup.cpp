/*
 * Answers repeated lookups of one path from a map; a missing document is remembered too, as
 * nullopt.
 */
#include "cached_rule_lookup.h"

namespace server::rules {

std::optional<docdb::Map> CachedRuleLookup::document(const QString &path)
{
    const auto known = m_documents.constFind(path);
    if (known != m_documents.cend())
        return *known;
    auto read = m_source.document(path);
    m_documents.insert(path, read);
    return read;
}

} // namespace server::rules
