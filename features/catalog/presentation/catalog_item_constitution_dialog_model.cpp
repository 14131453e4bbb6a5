/*
 * Lets the user pick the articles that make up a product from groups of supplements, with a
 * search. The selection is held twice: m_selectedItems maps a key to its constituent, and
 * m_selectedKeys keeps the order of selection; every change must update both. The search affects
 * which articles are shown and which ones a whole-group action touches, but it never drops a
 * selected article. Chips, groups and result are computed from this state on each call, and
 * changed tells the view to read them again.
 */
#include "catalog_item_constitution_dialog_model.h"

#include "catalog_presentation_text.h"

#include "core/format/french_format.h"

#include <algorithm>

namespace catalog {

CatalogItemConstitutionDialogModel::CatalogItemConstitutionDialogModel(QList<CatalogSupplementGroup> groups,
                                                                       QList<CatalogItemConstituent> constituents,
                                                                       QObject *parent)
    : QObject(parent), m_groups(std::move(groups))
{
    // A repeated constituent keeps the place of its first occurrence and the data of its last. One
    // that no group offers is accepted too: it stays selected and is returned unless its chip is
    // removed.
    for (const auto &constituent : constituents) {
        const QString key = itemKey(constituent.categoryId, constituent.itemId);
        if (!m_selectedItems.contains(key))
            m_selectedKeys.append(key);
        m_selectedItems.insert(key, constituent);
    }
}

// The category is part of the key, so the same article id under two categories counts as two
// constituents. Chips carry this key, and removeChip expects it back.
QString CatalogItemConstitutionDialogModel::itemKey(const QString &categoryId, const QString &itemId)
{
    return categoryId + QStringLiteral("::") + itemId;
}

QString CatalogItemConstitutionDialogModel::counterText() const
{
    if (m_selectedKeys.isEmpty())
        return QStringLiteral("Selectionnez les articles qui constituent ce produit.");
    return QString::number(m_selectedKeys.size()) + QStringLiteral(" constituant(s) selectionne(s).");
}

void CatalogItemConstitutionDialogModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    const QString query = presentation::searchQuery(text);
    // The typed text and the query derived from it are tracked apart: an edit that leaves the
    // query the same announces the text but does not redraw the groups.
    if (query != m_query) {
        m_query = query;
        emit changed();
    }
}

QVariantList CatalogItemConstitutionDialogModel::chips() const
{
    QList<CatalogItemConstituent> selected;
    for (const auto &key : m_selectedKeys)
        selected.append(m_selectedItems.value(key));
    // Sorted by name without regard to case; the stable sort leaves equal names in the order they
    // were selected.
    std::stable_sort(selected.begin(), selected.end(),
                     [](const auto &a, const auto &b) { return a.name.toLower() < b.name.toLower(); });
    QVariantList chips;
    for (const auto &constituent : selected) {
        chips.append(QVariantMap{{QStringLiteral("key"), itemKey(constituent.categoryId, constituent.itemId)},
                                 {QStringLiteral("name"), constituent.name}});
    }
    return chips;
}

QList<CatalogItem> CatalogItemConstitutionDialogModel::visibleItems(const CatalogSupplementGroup &group) const
{
    QList<CatalogItem> items;
    // A match on the category's name keeps the whole group: "sau" shows every article of "Sauces",
    // whatever the articles are called.
    const bool categoryMatches = group.category.name.toLower().contains(m_query);
    for (const auto &item : group.items) {
        // The on-site price is matched as formatted text, so digits typed in the search find it;
        // an article without that price can match by name only.
        const bool matches = m_query.isEmpty() || categoryMatches || item.name.toLower().contains(m_query)
            || (item.priceOnSite && core::formatAmount(*item.priceOnSite).contains(m_query));
        if (matches)
            items.append(item);
    }
    const auto isSelected = [&](const CatalogItem &item) {
        return m_selectedItems.contains(itemKey(group.category.id, item.id));
    };
    // Selected articles come first, then names in order. With "Thon" selected among "Ail", "Oeuf"
    // and "Thon", the list reads Thon, Ail, Oeuf.
    std::stable_sort(items.begin(), items.end(), [&](const CatalogItem &a, const CatalogItem &b) {
        const bool selectedA = isSelected(a);
        if (selectedA != isSelected(b))
            return selectedA;
        return a.name.toLower() < b.name.toLower();
    });
    return items;
}

QVariantList CatalogItemConstitutionDialogModel::visibleGroups() const
{
    QVariantList groups;
    for (const auto &group : m_groups) {
        const auto items = visibleItems(group);
        // A group with nothing to show is left out entirely, whether the search excludes its
        // articles or it has none.
        if (items.isEmpty())
            continue;
        QVariantList rows;
        // Counts among the visible articles only. If a search leaves 3 of 5 articles and 1 of
        // those 3 is selected, the group shows "1/3", and clearing is offered because the count is
        // above zero.
        int selectedCount = 0;
        for (const auto &item : items) {
            const bool selected = m_selectedItems.contains(itemKey(group.category.id, item.id));
            selectedCount += selected ? 1 : 0;
            const QString detail = item.priceOnSite
                ? QStringLiteral("Prix salle ") + core::formatAmount(*item.priceOnSite) + QStringLiteral(" €")
                : presentation::priceModeLabel(item.priceMode);
            rows.append(QVariantMap{{QStringLiteral("itemId"), item.id},
                                    {QStringLiteral("name"), item.name},
                                    {QStringLiteral("detail"), detail},
                                    {QStringLiteral("selected"), selected}});
        }
        groups.append(QVariantMap{
            {QStringLiteral("categoryId"), group.category.id},
            {QStringLiteral("name"), group.category.name},
            {QStringLiteral("countText"), QStringLiteral("%1/%2").arg(selectedCount).arg(items.size())},
            {QStringLiteral("canSelectAll"), true},
            {QStringLiteral("canClear"), selectedCount > 0},
            {QStringLiteral("items"), rows},
        });
    }
    return groups;
}

QString CatalogItemConstitutionDialogModel::emptyText() const
{
    return m_query.isEmpty() ? QStringLiteral("Aucun constituant disponible.")
                             : QStringLiteral("Aucun constituant ne correspond a cette recherche.");
}

// Returns a pointer into m_groups, or null for an unknown category. It holds only while m_groups
// is unchanged, so callers use it within one call and do not store it.
const CatalogSupplementGroup *CatalogItemConstitutionDialogModel::group(const QString &categoryId) const
{
    for (const auto &group : m_groups) {
        if (group.category.id == categoryId)
            return &group;
    }
    return nullptr;
}

// Selecting an article again keeps its place but refreshes its stored name. No signal is emitted
// here, so that setGroupSelection can select many articles and announce them once.
void CatalogItemConstitutionDialogModel::select(const CatalogSupplementGroup &group, const CatalogItem &item)
{
    const QString key = itemKey(group.category.id, item.id);
    if (!m_selectedItems.contains(key))
        m_selectedKeys.append(key);
    m_selectedItems.insert(key, CatalogItemConstituent{item.id, group.category.id, item.name});
}

void CatalogItemConstitutionDialogModel::toggleItem(const QString &categoryId, const QString &itemId, bool selected)
{
    const auto *found = group(categoryId);
    if (!found)
        return;
    // Deselecting goes through removeChip, which emits changed itself, and only if the key was
    // selected.
    if (!selected) {
        removeChip(itemKey(categoryId, itemId));
        return;
    }
    for (const auto &item : found->items) {
        if (item.id == itemId) {
            select(*found, item);
            emit changed();
            return;
        }
    }
}

void CatalogItemConstitutionDialogModel::setGroupSelection(const QString &categoryId, bool selected)
{
    const auto *found = group(categoryId);
    if (!found)
        return;
    // Touches only the articles the search shows; hidden ones keep their state. visibleItems
    // returns a separate list, so changing the selection, which its sorting depends on, does not
    // disturb the loop.
    for (const auto &item : visibleItems(*found)) {
        if (selected) {
            select(*found, item);
        } else {
            const QString key = itemKey(categoryId, item.id);
            m_selectedKeys.removeAll(key);
            m_selectedItems.remove(key);
        }
    }
    emit changed();
}

void CatalogItemConstitutionDialogModel::removeChip(const QString &key)
{
    // An unknown key ends here, before any signal. Otherwise the key leaves both containers, which
    // must stay in step: a key left in m_selectedKeys would still be counted and would produce an
    // empty chip.
    if (!m_selectedItems.remove(key))
        return;
    m_selectedKeys.removeAll(key);
    emit changed();
}

QList<CatalogItemConstituent> CatalogItemConstitutionDialogModel::result() const
{
    QList<CatalogItemConstituent> constituents;
    for (const auto &key : m_selectedKeys)
        constituents.append(m_selectedItems.value(key));
    // Grouped by category id, then by name without regard to case, so the order of clicks matters
    // only between equal names of the same category.
    std::stable_sort(constituents.begin(), constituents.end(), [](const auto &a, const auto &b) {
        if (a.categoryId != b.categoryId)
            return a.categoryId < b.categoryId;
        return a.name.toLower() < b.name.toLower();
    });
    return constituents;
}

} // namespace catalog
