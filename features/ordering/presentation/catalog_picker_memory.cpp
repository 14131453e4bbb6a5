/*
 * Keeps what the picker remembers between openings: recent articles, the quick access strip's
 * expanded flag and the last category. Each provider builds a shared holder, so a value set
 * through one pointer is seen through the others, but setting it signals nobody. The two list
 * functions are pure and leave storing the result to the caller.
 */
#include "catalog_picker_memory.h"

#include <algorithm>

namespace ordering {

const state::Provider<std::shared_ptr<MemoryHolder<QList<RecentCatalogEntry>>>> recentRoomCatalogEntriesProvider(
    QStringLiteral("recentRoomCatalogEntriesProvider"),
    [](state::Ref &) { return std::make_shared<MemoryHolder<QList<RecentCatalogEntry>>>(QList<RecentCatalogEntry>{}); });

const state::Provider<std::shared_ptr<MemoryHolder<bool>>> roomCatalogQuickAccessExpandedProvider(
    QStringLiteral("roomCatalogQuickAccessExpandedProvider"),
    [](state::Ref &) { return std::make_shared<MemoryHolder<bool>>(true); });

const state::Provider<std::shared_ptr<MemoryHolder<std::optional<QString>>>> lastRoomCatalogCategoryIdProvider(
    QStringLiteral("lastRoomCatalogCategoryIdProvider"),
    [](state::Ref &) { return std::make_shared<MemoryHolder<std::optional<QString>>>(std::nullopt); });

QList<RecentCatalogEntry> withRecentEntry(QList<RecentCatalogEntry> recents, const CatalogSearchEntry &entry,
                                          bool isPieceMode)
{
    // The mode is part of the identity, so one article can stand twice, once normal and once by
    // the piece. Removing before prepending means that repeating an entry of a full list pushes no
    // other out.
    recents.removeIf([&](const RecentCatalogEntry &old) {
        return old.isPieceMode == isPieceMode && old.entry.category.id == entry.category.id &&
               old.entry.item.id == entry.item.id;
    });
    recents.prepend({entry, isPieceMode});
    return recents.mid(0, 8);
}

QList<CatalogSearchEntry> quickAccessEntries(const QList<RecentCatalogEntry> &recents, bool isPieceMode,
                                             const QList<catalog::CatalogCategory> &shown)
{
    QList<CatalogSearchEntry> entries;
    for (const auto &recent : recents) {
        // The cap counts accepted entries, not the recents looked at.
        if (entries.size() == 6)
            break;
        const bool categoryShown = std::any_of(shown.begin(), shown.end(),
                                               [&](const auto &c) { return c.id == recent.entry.category.id; });
        if (recent.isPieceMode == isPieceMode && categoryShown)
            entries.append(recent.entry);
    }
    return entries;
}

} // namespace ordering
