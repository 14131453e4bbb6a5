#pragma once

#include "platform/docdb/listener_registration.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace catalog {

// Lets the catalog controllers restart the live catalog providers they name
// after a change: each provider registers how to restart itself under a key.
class CatalogRefresher : public std::enable_shared_from_this<CatalogRefresher> {
public:
    static QString categoriesKey() { return QStringLiteral("categories"); }
    static QString categoryKey(const QString &categoryId) { return QStringLiteral("category/") + categoryId; }
    static QString rulesKey() { return QStringLiteral("rules"); }

    docdb::ListenerRegistration add(const QString &key, std::function<void()> restart);
    void refresh(const QString &key);

private:
    std::multimap<QString, std::pair<quint64, std::function<void()>>> m_entries;
    quint64 m_nextId = 0;
};

} // namespace catalog
