/*
 * Keeps the picker's display mode in step with the category rules: show() stores back the mode
 * they grant, so an unavailable piece mode falls away.
 */
#include "catalog_display.h"

namespace ordering {

void CatalogDisplay::show(const QList<catalog::CatalogCategory> &all, const catalog::CatalogRules &rules)
{
    m_shown = shownCatalogCategories(all, rules, m_mode);
    m_mode = m_shown.displayMode;
    emit changed();
}

void CatalogDisplay::setPieceMode(bool piece)
{
    if (piece && !m_shown.pieceDisplayAvailable)
        return;
    m_mode = piece ? RoomOrderDisplayMode::piece : RoomOrderDisplayMode::normal;
    emit changed();
    emit switched();
}

} // namespace ordering
