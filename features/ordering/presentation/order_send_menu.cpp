#include "order_send_menu.h"

namespace orders {

void OrderSendMenu::show(const SendButtonLabel &label, bool menuEnabled, const QList<PrintMenuEntry> &entries)
{
    QVariantList shown;
    for (const auto &entry : entries)
        shown.append(QVariantMap{{QStringLiteral("label"), entry.label},
                                 {QStringLiteral("value"), entry.value},
                                 {QStringLiteral("enabled"), entry.enabled && menuEnabled}});
    if (label.buttonText == m_label.buttonText && label.badgeCount == m_label.badgeCount
        && label.isActive == m_label.isActive && menuEnabled == m_menuEnabled && shown == m_entries)
        return;
    m_label = label;
    m_menuEnabled = menuEnabled;
    m_entries = shown;
    emit changed();
}

} // namespace orders
