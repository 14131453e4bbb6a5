/*
 * Keeps an open or closed flag for a QML section and signals only real changes.
 */
#include "expandable_section_state.h"

namespace kit {

void ExpandableSectionState::setInitiallyExpanded(bool value)
{
    if (value == m_initiallyExpanded)
        return;
    m_initiallyExpanded = value;
    emit initiallyExpandedChanged();
}

// QML calls this once the initial properties are set; later changes of initiallyExpanded leave the
// flag alone.
void ExpandableSectionState::componentComplete()
{
    if (m_expanded != m_initiallyExpanded) {
        m_expanded = m_initiallyExpanded;
        emit expandedChanged();
    }
}

void ExpandableSectionState::toggle()
{
    m_expanded = !m_expanded;
    emit expandedChanged();
}

} // namespace kit
