#include "room_order_catalog_page_model.h"

#include "catalog_picker_memory.h"

#include "platform/docdb/french_error_texts.h"

#include "features/catalog/application/catalog_providers.h"
#include "platform/state/provider_container.h"

namespace orders {

namespace {

QString entryRef(const QString &source, const CatalogSearchEntry &entry)
{
    return source + QStringLiteral(":") + entry.category.id + QStringLiteral("::") + entry.item.id;
}

} // namespace

RoomOrderCatalogPageModel::RoomOrderCatalogPageModel(QObject *parent)
    : ScopedViewModel(parent), m_overlays(new OverlayChannel(this)), m_selection(new CatalogSelection(*this)),
      m_swipe(new CategorySwipe(this))
{
    connect(m_swipe, &CategorySwipe::swiped, this, &RoomOrderCatalogPageModel::onSwiped);
}

RoomOrderCatalogPageModel::~RoomOrderCatalogPageModel()
{
    m_guard.unmount();
}

void RoomOrderCatalogPageModel::setTableId(const QString &id)
{
    if (id != m_tableId) {
        m_tableId = id;
        emit changed();
    }
}

void RoomOrderCatalogPageModel::setTableLabel(const QString &label)
{
    if (label != m_tableLabel) {
        m_tableLabel = label;
        emit changed();
    }
}

void RoomOrderCatalogPageModel::setTitle(const QString &title)
{
    if (title != m_title) {
        m_title = title;
        emit changed();
    }
}

void RoomOrderCatalogPageModel::setTakeaway(bool takeaway)
{
    const auto mode = takeaway ? RoomOrderSaleMode::takeaway : RoomOrderSaleMode::onSite;
    if (mode != m_saleMode) {
        m_saleMode = mode;
        rebuild();
    }
}

QString RoomOrderCatalogPageModel::appBarTitle() const
{
    if (m_pageState == QLatin1String("message"))
        return QStringLiteral("Catalogue");
    return m_title.isEmpty() ? QStringLiteral("Ajouter • ") + m_tableLabel : m_title;
}

void RoomOrderCatalogPageModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    if (text.trimmed() != m_searchQuery) {
        m_searchQuery = text.trimmed();
        rebuild();
    } else {
        emit changed();
    }
}

bool RoomOrderCatalogPageModel::quickAccessExpanded() const
{
    return !container() || container()->read(roomCatalogQuickAccessExpandedProvider)->value();
}

void RoomOrderCatalogPageModel::scopeAttached()
{
    m_subscriptions.clear();
    const auto onChange = [this](const auto &) { rebuild(); };
    m_subscriptions.push_back(container()->listen(catalog::catalogCategoriesStreamProvider, onChange));
    m_subscriptions.push_back(container()->listen(catalog::catalogRulesStreamProvider, onChange));
    rebuild();
}

void RoomOrderCatalogPageModel::followItemsOf(const QString &categoryId)
{
    if (categoryId == m_itemsCategoryId && m_itemsSubscription.isActive())
        return;
    m_itemsCategoryId = categoryId;
    m_itemsSubscription = container()->listen(catalog::catalogItemsStreamProvider(categoryId),
                                              [this](const auto &) { rebuild(); });
}

void RoomOrderCatalogPageModel::rebuild()
{
    if (!container())
        return;
    m_entries.clear();
    m_cardList.clear();
    m_recentList.clear();
    m_chips.clear();
    const auto categories = container()->read(catalog::catalogCategoriesStreamProvider);
    if (categories.isLoading()) {
        m_pageState = QStringLiteral("loading");
        emit changed();
        return;
    }
    if (categories.hasError()) {
        m_pageState = QStringLiteral("message");
        m_pageMessage = QStringLiteral("Erreur de chargement : ") + categories.errorText();
        emit changed();
        return;
    }
    const auto rulesValue = container()->read(catalog::catalogRulesStreamProvider);
    const auto *rules = rulesValue.valueOrNull();
    m_shown = shownCatalogCategories(categories.value(), rules ? *rules : catalog::CatalogRules::defaults, m_displayMode);
    m_displayMode = m_shown.displayMode;
    if (m_shown.categories.isEmpty()) {
        m_pageState = QStringLiteral("message");
        m_pageMessage = QStringLiteral("Aucune catégorie active disponible.");
        emit changed();
        return;
    }
    m_selectedCategoryId = resolveSelectedCategory(
        m_shown.categories, m_selectedCategoryId, container()->read(lastRoomCatalogCategoryIdProvider)->value());
    for (const auto &category : m_shown.categories)
        m_chips.append(QVariantMap{{QStringLiteral("id"), category.id},
                                   {QStringLiteral("name"), category.name},
                                   {QStringLiteral("selected"), category.id == m_selectedCategoryId}});
    syncSearch();
    if (m_searchQuery.isEmpty()) {
        m_pageState = QStringLiteral("browsing");
        buildCategoryView();
    } else {
        m_pageState = QStringLiteral("searching");
        if (m_searchRunning) {
            m_bodyState = QStringLiteral("loading");
        } else if (m_searchError) {
            m_bodyState = QStringLiteral("message");
            m_bodyMessage = QStringLiteral("Erreur de recherche : ") + *m_searchError;
        } else if (m_searchResults.isEmpty()) {
            m_bodyState = QStringLiteral("message");
            m_bodyMessage = QStringLiteral("Aucun résultat dans le catalogue.");
        } else {
            m_bodyState = QStringLiteral("list");
            for (const auto &entry : m_searchResults)
                m_cardList.append(cardFor(entryRef(QStringLiteral("s"), entry), entry, true));
        }
    }
    emit changed();
}

void RoomOrderCatalogPageModel::buildCategoryView()
{
    followItemsOf(*m_selectedCategoryId);
    const auto items = container()->read(catalog::catalogItemsStreamProvider(*m_selectedCategoryId));
    if (items.isLoading()) {
        m_bodyState = QStringLiteral("loading");
        return;
    }
    if (items.hasError()) {
        m_bodyState = QStringLiteral("message");
        m_bodyMessage = QStringLiteral("Erreur de chargement : ") + items.errorText();
        return;
    }
    const auto visible = visibleCatalogItems(items.value());
    if (visible.isEmpty()) {
        m_bodyState = QStringLiteral("message");
        m_bodyMessage = QStringLiteral("Aucun produit visible dans cette catégorie.");
        return;
    }
    m_bodyState = QStringLiteral("list");
    const auto category = *std::find_if(m_shown.categories.begin(), m_shown.categories.end(),
                                        [&](const auto &c) { return c.id == *m_selectedCategoryId; });
    const auto recents = quickAccessEntries(container()->read(recentRoomCatalogEntriesProvider)->value(), pieceMode(),
                                            m_shown.categories);
    for (const auto &entry : recents)
        m_recentList.append(cardFor(entryRef(QStringLiteral("r"), entry), entry, true));
    for (const auto &item : visible) {
        const CatalogSearchEntry entry{category, item, resolveUnitPrice(category, item, m_saleMode, m_displayMode)};
        m_cardList.append(cardFor(entryRef(QStringLiteral("c"), entry), entry, false));
    }
}

QVariantMap RoomOrderCatalogPageModel::cardFor(const QString &ref, const CatalogSearchEntry &entry,
                                               bool showCategory) const
{
    const_cast<RoomOrderCatalogPageModel *>(this)->m_entries.insert(ref, entry);
    const QString name = entry.displayNameForSelection(pieceMode());
    const QString price = catalogEntryPriceText(entry, pieceMode());
    return {{QStringLiteral("ref"), ref},
            {QStringLiteral("name"), name},
            {QStringLiteral("priceText"), price},
            {QStringLiteral("categoryName"), showCategory ? entry.category.name : QString()},
            {QStringLiteral("subtitle"), showCategory ? entry.category.name + QStringLiteral(" • ") + price : price},
            {QStringLiteral("quantity"), m_selection->quantityFor(ref)},
            {QStringLiteral("fontSize"), catalogEntryNameFontSize(name, false)},
            {QStringLiteral("compactFontSize"), catalogEntryNameFontSize(name, true)}};
}

void RoomOrderCatalogPageModel::syncSearch()
{
    if (m_searchQuery.isEmpty()) {
        m_searchCacheKey.clear();
        m_searchRunning = false;
        m_searchResults.clear();
        m_searchError.reset();
        return;
    }
    const QString key = catalogSearchKey(m_searchQuery, m_displayMode, m_shown.categories);
    if (key == m_searchCacheKey)
        return;
    m_searchCacheKey = key;
    m_searchRunning = true;
    m_searchError.reset();
    m_searchResults.clear();
    ++m_searchesStarted;
    runSearch(key, m_shown.categories, m_searchQuery);
}

QCoro::Task<void> RoomOrderCatalogPageModel::runSearch(QString key, QList<catalog::CatalogCategory> categories,
                                                       QString query)
{
    const auto guard = m_guard;
    const auto repository = container()->read(catalog::catalogRepositoryProvider);
    const auto saleMode = m_saleMode;
    const auto displayMode = m_displayMode;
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
            if (!failure)
                failure = docdb::userErrorText(std::current_exception());
        }
    }
    if (!guard.isMounted() || key != m_searchCacheKey)
        co_return;
    sortCatalogSearchResults(results, lowerQuery);
    m_searchRunning = false;
    m_searchError = failure;
    m_searchResults = failure ? QList<CatalogSearchEntry>{} : results;
    rebuild();
}

void RoomOrderCatalogPageModel::selectCategory(const QString &categoryId)
{
    if (categoryId == m_selectedCategoryId)
        return;
    m_selectedCategoryId = categoryId;
    if (container())
        container()->read(lastRoomCatalogCategoryIdProvider)->set(categoryId);
    rebuild();
}

void RoomOrderCatalogPageModel::setPieceMode(bool piece)
{
    if (piece && !m_shown.pieceDisplayAvailable)
        return;
    m_displayMode = piece ? RoomOrderDisplayMode::piece : RoomOrderDisplayMode::normal;
    m_searchCacheKey.clear();
    rebuild();
}

void RoomOrderCatalogPageModel::toggleQuickAccess()
{
    if (!container())
        return;
    const auto holder = container()->read(roomCatalogQuickAccessExpandedProvider);
    holder->set(!holder->value());
    emit changed();
}

void RoomOrderCatalogPageModel::onSwiped(int delta)
{
    if (!m_searchQuery.isEmpty())
        return;
    const int target = adjacentCategoryIndex(m_shown.categories, selectedCategoryId(), delta);
    if (target >= 0)
        selectCategory(m_shown.categories[target].id);
}

const CatalogSearchEntry *RoomOrderCatalogPageModel::entryFor(const QString &ref) const
{
    const auto found = m_entries.find(ref);
    return found == m_entries.end() ? nullptr : &*found;
}

} // namespace orders
