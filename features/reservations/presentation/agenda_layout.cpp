/*
 * Makes the domain's agenda size rules callable from QML, where the button size becomes a map read
 * by key instead of a C++ struct.
 */
#include "agenda_layout.h"

#include "features/reservations/domain/agenda_scale.h"

#include <QVariantMap>

namespace reservations {

double AgendaLayout::scale(double windowWidth) const
{
    return agendaScale(windowWidth);
}

QVariantMap AgendaLayout::actionButtonSize(double availableWidth, int count) const
{
    const auto size = statusActionButtonSize(availableWidth, count);
    return {{QStringLiteral("side"), size.side}, {QStringLiteral("icon"), size.icon}, {QStringLiteral("radius"), size.radius}};
}

} // namespace reservations
