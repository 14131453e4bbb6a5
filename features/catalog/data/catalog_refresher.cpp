/*
 * Keeps restart callbacks in a multimap where several may share a key, and tags each with a number
 * so that the registration returned by add erases just its own entry.
 */
#include "catalog_refresher.h"

#include <QList>

namespace catalog {

docdb::ListenerRegistration CatalogRefresher::add(const QString &key, std::function<void()> restart)
{
    const quint64 id = m_nextId++;
    m_entries.emplace(key, std::make_pair(id, std::move(restart)));
    // A weak pointer lets a registration outlive the refresher, in which case removing it does
    // nothing.
    return docdb::ListenerRegistration([weak = weak_from_this(), key, id] {
        const auto self = weak.lock();
        if (!self)
            return;
        auto [begin, end] = self->m_entries.equal_range(key);
        for (auto it = begin; it != end; ++it) {
            if (it->second.first == id) {
                self->m_entries.erase(it);
                return;
            }
        }
    });
}

void CatalogRefresher::refresh(const QString &key)
{
    // Restarting a provider unregisters it, so the callbacks are taken first.
    QList<std::function<void()>> restarts;
    auto [begin, end] = m_entries.equal_range(key);
    for (auto it = begin; it != end; ++it)
        restarts.append(it->second.second);
    for (const auto &restart : restarts)
        restart();
}

} // namespace catalog
