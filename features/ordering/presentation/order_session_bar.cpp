#include "order_session_bar.h"

namespace orders {

void OrderSessionBar::show(const QList<ActionBarButton> &buttons, bool takeaway)
{
    m_takeaway = takeaway;
    QVariantList shown;
    for (const auto &button : buttons)
        shown.append(QVariantMap{{QStringLiteral("label"), button.label},
                                 {QStringLiteral("action"), button.action},
                                 {QStringLiteral("icon"), button.icon},
                                 {QStringLiteral("enabled"), button.enabled},
                                 {QStringLiteral("filled"), button.filled}});
    if (shown == m_buttons)
        return;
    m_buttons = shown;
    emit changed();
}

bool OrderSessionBar::showsArrows(double width, double offset, double maxExtent) const
{
    return actionBarShowsArrows(width, m_takeaway, actionBarCanScrollLeft(offset), actionBarCanScrollRight(offset, maxExtent));
}

bool OrderSessionBar::canScrollLeft(double offset) const
{
    return actionBarCanScrollLeft(offset);
}

bool OrderSessionBar::canScrollRight(double offset, double maxExtent) const
{
    return actionBarCanScrollRight(offset, maxExtent);
}

} // namespace orders
