#pragma once

#include "features/orders/domain/room_table_state.h"

#include <QList>
#include <QString>

namespace workspace {

inline const QString kTicketsExportSubject = QStringLiteral("Export tickets");

// The plain text of the shown sessions, lines joined by "\n", in the order given.
QString buildTicketsExportText(const QList<orders::RoomTableState> &sessions, const QString &filtersSummary);
// The title of a session in the export and the related tickets: no display suffix.
QString plainSessionTitle(const orders::RoomTableState &session);
// The title with the display suffix, as the list, the cash rows and the detail show it.
QString sessionTitleWithSuffix(const orders::RoomTableState &session, const std::optional<QString> &suffix);

} // namespace workspace
