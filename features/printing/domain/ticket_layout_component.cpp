/*
 * Gives each ticket part the key under which PrinterTicketLayoutConfig stores its size and
 * visibility. Changing one of these texts leaves entries saved under the old key unread, so that
 * part falls back to the role's defaults.
 */
#include "ticket_layout_component.h"

namespace printing {

QString TicketLayoutComponent::storageKey() const
{
    switch (m_value) {
    case primaryHeader: return QStringLiteral("primaryHeader");
    case subtitle: return QStringLiteral("subtitle");
    case deliveryHighlight: return QStringLiteral("deliveryHighlight");
    case contextInfo: return QStringLiteral("contextInfo");
    case sectionHeader: return QStringLiteral("sectionHeader");
    case categoryHeader: return QStringLiteral("categoryHeader");
    case itemTitle: return QStringLiteral("itemTitle");
    case itemDetail: return QStringLiteral("itemDetail");
    case modificationLine: return QStringLiteral("modificationLine");
    case total: return QStringLiteral("total");
    case footerDateTime: return QStringLiteral("footerDateTime");
    }
    // Reached only by a value outside the enum.
    return {};
}

} // namespace printing
