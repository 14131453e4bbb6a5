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
      m_search(new CatalogSearch(*this)), m_swipe(new CategorySwipe(this))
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
    if (m_pageState == OrderKinds::PickerState::PickerMessage)
        return QStringLiteral("Catalogue");
    return m_title.isEmpty() ? QStringLiteral("Ajouter • ") + m_tableLabel : m_title;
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
        m_pageState = OrderKinds::PickerState::PickerLoading;
        emit changed();
        return;
    }
    if (categories.hasError()) {
        m_pageState = OrderKinds::PickerState::PickerMessage;
        m_pageMessage = QStringLiteral("Erreur de chargement : ") + categories.errorText();
        emit changed();
        return;
    }
    const auto rulesValue = container()->read(catalog::catalogRulesStreamProvider);
    const auto *rules = rulesValue.valueOrNull();
    m_shown = shownCatalogCategories(categories.value(), rules ? *rules : catalog::CatalogRules::defaults, m_displayMode);
    m_displayMode = m_shown.displayMode;
    if (m_shown.categories.isEmpty()) {
        m_pageState = OrderKinds::PickerState::PickerMessage;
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
    m_search->sync(m_displayMode, m_shown.categories);
    if (m_search->query().isEmpty()) {
        m_pageState = OrderKinds::PickerState::PickerBrowsing;
        buildCategoryView();
    } else {
        m_pageState = OrderKinds::PickerState::PickerSearching;
        if (m_search->running()) {
            m_bodyState = OrderKinds::PickerBody::BodyLoading;
        } else if (m_search->error()) {
            m_bodyState = OrderKinds::PickerBody::BodyMessage;
            m_bodyMessage = QStringLiteral("Erreur de recherche : ") + *m_search->error();
        } else if (m_search->results().isEmpty()) {
            m_bodyState = OrderKinds::PickerBody::BodyMessage;
            m_bodyMessage = QStringLiteral("Aucun résultat dans le catalogue.");
        } else {
            m_bodyState = OrderKinds::PickerBody::BodyList;
            for (const auto &entry : m_search->results())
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
        m_bodyState = OrderKinds::PickerBody::BodyLoading;
        return;
    }
    if (items.hasError()) {
        m_bodyState = OrderKinds::PickerBody::BodyMessage;
        m_bodyMessage = QStringLiteral("Erreur de chargement : ") + items.errorText();
        return;
    }
    const auto visible = visibleCatalogItems(items.value());
    if (visible.isEmpty()) {
        m_bodyState = OrderKinds::PickerBody::BodyMessage;
        m_bodyMessage = QStringLiteral("Aucun produit visible dans cette catégorie.");
        return;
    }
    m_bodyState = OrderKinds::PickerBody::BodyList;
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
    m_search->restart();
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
    if (!m_search->query().isEmpty())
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
