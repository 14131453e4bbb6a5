/*
 * Connects the catalog's repositories to the live streams that pages follow. Each repository is
 * built from the document store, the active restaurant scope and a clock, and each stream watches
 * its repository, so a change of restaurant passes down to the lists. A second path restarts a
 * stream without rebuilding its repository: the stream registers under a refresher key, and a
 * refresh of that key invalidates it. The key used here must match the one the controllers send.
 */
#include "catalog_providers.h"

#include "features/catalog/data/catalog_refresher.h"
#include "features/catalog/data/catalog_repository.h"
#include "features/catalog/data/catalog_rules_repository.h"

#include "core/session/session_providers.h"
#include "core/time/clock.h"
#include "platform/state/provider_container.h"

namespace catalog {

namespace {

// The returned function holds the clock itself and not ref, so a repository can keep it and ask
// for the time at each write.
std::function<QDateTime()> clockOf(state::Ref &ref)
{
    return [clock = ref.watch(core::clockProvider)] { return clock->now(); };
}

// The provider restarts itself when a controller refreshes its key.
void restartOnRefresh(state::Ref &ref, const QString &key)
{
    const auto refresher = ref.watch(catalogRefresherProvider);
    // Shared so that the dispose callback can still reach the registration after this function
    // returns.
    auto registration = std::make_shared<docdb::ListenerRegistration>(
        refresher->add(key, [ref]() mutable { ref.invalidateSelf(); }));
    // A restart runs the provider's builder again and registers anew, so without this removal old
    // callbacks would pile up under the key.
    ref.onDispose([registration] { registration->remove(); });
}

} // namespace

const state::Provider<std::shared_ptr<CatalogRefresher>> catalogRefresherProvider(
    QStringLiteral("catalogRefresherProvider"), [](state::Ref &) { return std::make_shared<CatalogRefresher>(); });

const state::Provider<std::shared_ptr<CatalogStore>> catalogRepositoryProvider(
    QStringLiteral("catalogRepositoryProvider"), [](state::Ref &ref) {
        auto repository = std::make_shared<CatalogRepository>(ref.watch(core::documentStoreProvider),
                                                              ref.watch(core::activeRestaurantScopeProvider),
                                                              clockOf(ref));
        // An operation in progress may still hold the old repository through its own shared
        // pointer, so releasing it here would not be enough: dispose() stops its local-change
        // events explicitly.
        ref.onDispose([repository] { repository->dispose(); });
        return repository;
    });

const state::StreamProvider<QList<CatalogCategory>> catalogCategoriesStreamProvider(
    QStringLiteral("catalogCategoriesStreamProvider"), [](state::Ref &ref) {
        restartOnRefresh(ref, CatalogRefresher::categoriesKey());
        return ref.watch(catalogRepositoryProvider)->watchCategories();
    });

const state::StreamFamilyProvider<std::optional<CatalogCategory>, QString> catalogCategoryStreamProvider(
    QStringLiteral("catalogCategoryStreamProvider"), [](state::Ref &ref, const QString &categoryId) {
        restartOnRefresh(ref, CatalogRefresher::categoryKey(categoryId));
        return ref.watch(catalogRepositoryProvider)->watchCategory(categoryId);
    });

const state::StreamFamilyProvider<QList<CatalogItem>, QString> catalogItemsStreamProvider(
    QStringLiteral("catalogItemsStreamProvider"), [](state::Ref &ref, const QString &categoryId) {
        // Same key as the category stream above: one refresh of a category id restarts both the
        // category and its article list.
        restartOnRefresh(ref, CatalogRefresher::categoryKey(categoryId));
        return ref.watch(catalogRepositoryProvider)->watchItems(categoryId);
    });

const state::Provider<std::shared_ptr<CatalogRulesRepository>> catalogRulesRepositoryProvider(
    QStringLiteral("catalogRulesRepositoryProvider"), [](state::Ref &ref) {
        return std::make_shared<CatalogRulesRepository>(ref.watch(core::documentStoreProvider),
                                                        ref.watch(core::activeRestaurantScopeProvider),
                                                        clockOf(ref));
    });

const state::StreamProvider<CatalogRules> catalogRulesStreamProvider(
    QStringLiteral("catalogRulesStreamProvider"), [](state::Ref &ref) {
        restartOnRefresh(ref, CatalogRefresher::rulesKey());
        return ref.watch(catalogRulesRepositoryProvider)->watch();
    });

} // namespace catalog
