/*
 * Holds the picker's title texts and page state, signalling a change only when a value differs, so
 * repeating a call leaves QML bindings alone.
 */
#include "catalog_page_heading.h"

namespace ordering {

void CatalogPageHeading::setTableLabel(const QString &label)
{
    if (label != m_tableLabel) {
        m_tableLabel = label;
        emit changed();
    }
}

void CatalogPageHeading::setTitle(const QString &title)
{
    if (title != m_title) {
        m_title = title;
        emit changed();
    }
}

QString CatalogPageHeading::appBarTitle() const
{
    // A given title is ignored too while a message replaces the catalogue.
    if (m_state == OrderKinds::PickerState::PickerMessage)
        return QStringLiteral("Catalogue");
    return m_title.isEmpty() ? QStringLiteral("Ajouter • ") + m_tableLabel : m_title;
}

void CatalogPageHeading::show(OrderKinds::PickerState state, const QString &message)
{
    if (state == m_state && message == m_message)
        return;
    m_state = state;
    m_message = message;
    emit changed();
}

} // namespace ordering
