#pragma once

#include "catalog_picker_rules.h"

#include "platform/state/provider.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace ordering {

struct RecentCatalogEntry {
    CatalogSearchEntry entry;
    bool isPieceMode = false;
};

// A value the pickers share for as long as the application runs.
template <typename T>
class MemoryHolder {
public:
    explicit MemoryHolder(T initial) : m_value(std::move(initial)) {}
    const T &value() const { return m_value; }
    void set(T value) { m_value = std::move(value); }

private:
    T m_value;
};

// Newest first, at most 8.
extern const state::Provider<std::shared_ptr<MemoryHolder<QList<RecentCatalogEntry>>>> recentRoomCatalogEntriesProvider;
extern const state::Provider<std::shared_ptr<MemoryHolder<bool>>> roomCatalogQuickAccessExpandedProvider;
extern const state::Provider<std::shared_ptr<MemoryHolder<std::optional<QString>>>> lastRoomCatalogCategoryIdProvider;

// The new entry first, without an older one of the same mode, category and article; cut to 8.
QList<RecentCatalogEntry> withRecentEntry(QList<RecentCatalogEntry> recents, const CatalogSearchEntry &entry,
                                          bool isPieceMode);
// The strip's entries: those of the mode whose category is shown, at most 6.
QList<CatalogSearchEntry> quickAccessEntries(const QList<RecentCatalogEntry> &recents, bool isPieceMode,
                                             const QList<catalog::CatalogCategory> &shown);

} // namespace ordering
