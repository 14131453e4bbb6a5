#pragma once

#include <QString>

namespace workspace {

// The colours that carry a status's meaning wherever the workspace shows it.
enum class TicketAccent { green, amber, red, blue, slate, discountGreen, plum, grey };

inline QString accentColor(TicketAccent accent)
{
    static const QString colors[] = {QStringLiteral("#1F7A4D"), QStringLiteral("#B54708"), QStringLiteral("#B42318"),
                                     QStringLiteral("#175CD3"), QStringLiteral("#475467"), QStringLiteral("#236B45"),
                                     QStringLiteral("#9E3D64"), QStringLiteral("#667085")};
    return colors[int(accent)];
}

} // namespace workspace
