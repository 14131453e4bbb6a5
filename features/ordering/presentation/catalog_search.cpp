/*
 * Runs the picker's text search over the shown categories. A new query makes the page rebuild,
 * sync() compares the resulting key with the last one and starts run() only if it differs, and
 * run() stores its outcome and rebuilds the page again. The key check in sync() keeps that second
 * rebuild from searching anew.
 */
#include "catalog_search.h"

#include "room_order_catalog_page_model.h"

#include "features/catalog/application/catalog_providers.h"
#include "platform/docdb/french_error_texts.h"
#include "platform/state/provider_container.h"

namespace ordering {

CatalogSearch::CatalogSearch(RoomOrderCatalogPageModel &page) : QObject(&page), m_page(page)
{
}

void CatalogSearch::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit changed();
    // Going from "piz" to "piz " updates the field but neither the query nor the page.
    if (text.trimmed() != m_query) {
        m_query = text.trimmed();
        m_page.rebuild();
    }
}

void CatalogSearch::sync(RoomOrderDisplayMode displayMode, const QList<catalog::CatalogCategory> &categories)
{
    if (m_query.isEmpty()) {
        // An empty key also makes a search still in flight discard its results when it ends.
        m_cacheKey.clear();
        m_running = false;
        m_results.clear();
        m_error.reset();
        return;
    }
    const QString key = catalogSearchKey(m_query, displayMode, categories);
    if (key == m_cacheKey)
        return;
    m_cacheKey = key;
    m_running = true;
    m_error.reset();
    m_results.clear();
    ++m_started;
    run(key, categories, m_query, displayMode);
}

// The arguments are copies because the coroutine outlives the references given to sync().
QCoro::Task<void> CatalogSearch::run(QString key, QList<catalog::CatalogCategory> categories, QString query,
                                     RoomOrderDisplayMode displayMode)
{
    const auto guard = m_page.m_guard;
    const auto repository = m_page.container()->read(catalog::catalogRepositoryProvider);
    const auto saleMode = m_page.m_saleMode;
    const QString lowerQuery = query.trimmed().toLower();
    // Every read starts before the first is awaited, so they run side by side.
    std::vector<QCoro::Task<QList<catalog::CatalogItem>>> reads;
    for (const auto &category : categories)
        reads.push_back(repository->fetchItems(category.id));
    QList<CatalogSearchEntry> results;
    std::optional<QString> failure;
    for (int i = 0; i < int(reads.size()); ++i) {
        try {
            const auto items = co_await std::move(reads[i]);
            for (const auto &item : items)
                if (catalogSearchMatches(categories[i], item, lowerQuery))
                    results.append({categories[i], item, resolveUnitPrice(categories[i], item, saleMode, displayMode)});
        } catch (const std::exception &) {
            // The first failure is the one reported, and the loop goes on to await the other
            // reads. One failed category discards the results of all.
            if (!failure)
                failure = docdb::userErrorText(std::current_exception());
        }
    }
    // The guard comes first, since the members must not be read once the page is gone. A differing
    // key means a newer search, a restart or an emptied query has overtaken this one.
    if (!guard.isMounted() || key != m_cacheKey)
        co_return;
    sortCatalogSearchResults(results, lowerQuery);
    m_running = false;
    m_error = failure;
    m_results = failure ? QList<CatalogSearchEntry>{} : results;
    m_page.rebuild();
}

} // namespace ordering
