/*
 * Fills the picker's chips, cards and recent cards from the page's categories, the search and the
 * item stream, and keeps a table from card ref to catalog entry. A rebuild empties that table,
 * settles the selected category, then takes either the search or the category path, where cardFor
 * registers an entry for each card it makes. Category changes and new stream data go through the
 * page's rebuild() rather than straight to the one here. The selected category and the quick
 * access state are also kept in container providers, outside this object.
 */
#include "catalog_browsing.h"

#include "catalog_picker_memory.h"
#include "room_order_catalog_page_model.h"

#include "features/catalog/application/catalog_providers.h"
#include "platform/state/provider_container.h"

namespace ordering {

namespace {

// The source letter keeps refs apart when one article is shown twice: category 4 and item 9 give
// "r:4::9" as a recent card and "c:4::9" in the category list. Without it the second card would
// overwrite the first in m_entries.
QString entryRef(const QString &source, const CatalogSearchEntry &entry)
{
    return source + QStringLiteral(":") + entry.category.id + QStringLiteral("::") + entry.item.id;
}

const QByteArrayList kCardFields{"ref",      "name",     "subtitle", "priceText", "categoryName",
                                 "quantity", "fontSize", "compactFontSize"};

} // namespace

CatalogBrowsing::CatalogBrowsing(RoomOrderCatalogPageModel &page)
    : QObject(&page), m_page(page), m_chips({"name", "selected"}), m_cards(kCardFields), m_recentCards(kCardFields)
{
}

bool CatalogBrowsing::quickAccessExpanded() const
{
    // Counts as expanded while there is no container to read the stored choice from.
    return !m_page.container() || m_page.container()->read(roomCatalogQuickAccessExpandedProvider)->value();
}

const CatalogSearchEntry *CatalogBrowsing::entryFor(const QString &ref) const
{
    const auto found = m_entries.find(ref);
    // The pointer leads into m_entries, which rebuild() and clear() empty, so use it at once and
    // do not keep it.
    return found == m_entries.end() ? nullptr : &*found;
}

// Empties what is listed but leaves the selected category, the body state and the item
// subscription as they are, so a later rebuild can start from the same category.
void CatalogBrowsing::clear()
{
    m_entries.clear();
    m_chips.setRows(QVariantList());
    m_cards.setRows(QVariantList());
    m_recentCards.setRows(QVariantList());
    emit changed();
}

// Needs the page's container and display, plus at least one category, because showCategory
// dereferences the resolved selection.
void CatalogBrowsing::rebuild(bool searching)
{
    m_entries.clear();
    const QList<catalog::CatalogCategory> &categories = m_page.m_display->categories();
    m_selectedCategoryId = resolveSelectedCategory(
        categories, m_selectedCategoryId, m_page.container()->read(lastRoomCatalogCategoryIdProvider)->value());
    QVariantList chips;
    for (const auto &category : categories)
        chips.append(QVariantMap{{QStringLiteral("id"), category.id},
                                 {QStringLiteral("name"), category.name},
                                 {QStringLiteral("selected"), category.id == m_selectedCategoryId}});
    m_chips.setRows(chips);
    QList<QVariantMap> cards;
    QList<QVariantMap> recents;
    if (searching)
        showSearch(cards);
    else
        showCategory(cards, recents);
    m_cards.setRows(cards);
    // While searching, recents is still empty, so this also removes the recent cards of the
    // category view.
    m_recentCards.setRows(recents);
    emit changed();
}

void CatalogBrowsing::showSearch(QList<QVariantMap> &cards)
{
    const CatalogSearch &search = *m_page.search();
    // Running is tested first, so an error or results left from an earlier query are not shown
    // during a new search. The body message is set only along with BodyMessage and may be stale in
    // the other states.
    if (search.running()) {
        m_bodyState = OrderKinds::PickerBody::BodyLoading;
    } else if (search.error()) {
        m_bodyState = OrderKinds::PickerBody::BodyMessage;
        m_bodyMessage = QStringLiteral("Erreur de recherche : ") + *search.error();
    } else if (search.results().isEmpty()) {
        m_bodyState = OrderKinds::PickerBody::BodyMessage;
        m_bodyMessage = QStringLiteral("Aucun résultat dans le catalogue.");
    } else {
        m_bodyState = OrderKinds::PickerBody::BodyList;
        for (const auto &entry : search.results())
            cards.append(cardFor(entryRef(QStringLiteral("s"), entry), entry, true));
    }
}

void CatalogBrowsing::showCategory(QList<QVariantMap> &cards, QList<QVariantMap> &recents)
{
    const QString categoryId = *m_selectedCategoryId;
    // Subscribed before the read, so the stream is already followed when its first state is
    // loading and its items arrive later.
    followItemsOf(categoryId);
    const auto items = m_page.container()->read(catalog::catalogItemsStreamProvider(categoryId));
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
    // Tested after filtering, so a category whose articles are all hidden gets the message too.
    // Returning here, as in the loading and error cases, also leaves out the recent cards.
    if (visible.isEmpty()) {
        m_bodyState = OrderKinds::PickerBody::BodyMessage;
        m_bodyMessage = QStringLiteral("Aucun produit visible dans cette catégorie.");
        return;
    }
    m_bodyState = OrderKinds::PickerBody::BodyList;
    const QList<catalog::CatalogCategory> &shown = m_page.m_display->categories();
    // The result of the search is dereferenced directly, so the selected id must belong to one of
    // the page's categories.
    const auto category =
        *std::find_if(shown.begin(), shown.end(), [&](const auto &c) { return c.id == categoryId; });
    const auto recentEntries = quickAccessEntries(
        m_page.container()->read(recentRoomCatalogEntriesProvider)->value(), m_page.m_display->pieceMode(), shown);
    for (const auto &entry : recentEntries)
        recents.append(cardFor(entryRef(QStringLiteral("r"), entry), entry, true));
    for (const auto &item : visible) {
        const CatalogSearchEntry entry{category, item,
                                       resolveUnitPrice(category, item, m_page.m_saleMode, m_page.m_display->mode())};
        cards.append(cardFor(entryRef(QStringLiteral("c"), entry), entry, false));
    }
}

void CatalogBrowsing::followItemsOf(const QString &categoryId)
{
    // The subscription's own callback leads back here through the page's rebuild. Keeping it for
    // an unchanged category avoids replacing it while that callback runs and subscribing again on
    // every update.
    if (categoryId == m_itemsCategoryId && m_itemsSubscription.isActive())
        return;
    m_itemsCategoryId = categoryId;
    m_itemsSubscription = m_page.container()->listen(catalog::catalogItemsStreamProvider(categoryId),
                                                     [this](const auto &) { m_page.rebuild(); });
}

// Besides building the row it registers the entry under its ref, which entryFor relies on. With
// showCategory the subtitle joins both parts, as in "Desserts • 5", for lists that can mix
// categories; otherwise it is the price alone.
QVariantMap CatalogBrowsing::cardFor(const QString &ref, const CatalogSearchEntry &entry, bool showCategory)
{
    m_entries.insert(ref, entry);
    const bool piece = m_page.m_display->pieceMode();
    const QString name = entry.displayNameForSelection(piece);
    const QString price = catalogEntryPriceText(entry, piece);
    return {{QStringLiteral("id"), ref},
            {QStringLiteral("ref"), ref},
            {QStringLiteral("name"), name},
            {QStringLiteral("priceText"), price},
            {QStringLiteral("categoryName"), showCategory ? entry.category.name : QString()},
            {QStringLiteral("subtitle"), showCategory ? entry.category.name + QStringLiteral(" • ") + price : price},
            {QStringLiteral("quantity"), m_page.selection()->quantityFor(ref)},
            {QStringLiteral("fontSize"), catalogEntryNameFontSize(name, false)},
            {QStringLiteral("compactFontSize"), catalogEntryNameFontSize(name, true)}};
}

void CatalogBrowsing::selectCategory(const QString &categoryId)
{
    // An unset selection equals no id, so a first choice goes through even if the id is empty.
    if (categoryId == m_selectedCategoryId)
        return;
    m_selectedCategoryId = categoryId;
    // Stored before the rebuild, which reads this provider again when it resolves the selection.
    if (m_page.container())
        m_page.container()->read(lastRoomCatalogCategoryIdProvider)->set(categoryId);
    m_page.rebuild();
}

void CatalogBrowsing::toggleQuickAccess()
{
    if (!m_page.container())
        return;
    const auto holder = m_page.container()->read(roomCatalogQuickAccessExpandedProvider);
    holder->set(!holder->value());
    // The rows stay the same whether expanded or not, so the signal is enough and no rebuild is
    // needed.
    emit changed();
}

void CatalogBrowsing::swipe(int delta)
{
    if (!m_page.search()->query().isEmpty())
        return;
    const QList<catalog::CatalogCategory> &shown = m_page.m_display->categories();
    // A negative index means there is no category to move to, and the selection stays.
    const int target = adjacentCategoryIndex(shown, selectedCategoryId(), delta);
    if (target >= 0)
        selectCategory(shown[target].id);
}

} // namespace ordering
