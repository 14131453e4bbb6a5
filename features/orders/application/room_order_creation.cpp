/*
 * Holds the rules for opening and numbering a session: its label, the placeholder list, the error
 * for a blocked creation and the test for which device fetches pending numbers.
 */
#include "room_order_creation.h"

namespace orders {

// m_what is built from m_message, so m_message must stay declared first; what() hands out a
// pointer into these stored bytes.
RoomOrderCreationBlocked::RoomOrderCreationBlocked()
    : m_message(QStringLiteral("Serveur injoignable : aucun numero reserve, rien n'est ouvert. Reessayez a son retour.")),
      m_what(m_message.toUtf8())
{
}

QString buildOrderLabel(qint64 dailyNumber, OrderSessionKind kind)
{
    const QString prefix = kind == OrderSessionKind::takeaway ? QStringLiteral("Emporte") : QStringLiteral("Table");
    if (dailyNumber < 1)
        return prefix + QStringLiteral(" en attente");
    return prefix + QLatin1Char(' ') + QString::number(dailyNumber);
}

QList<RoomTableState> buildDefaultRoomTables()
{
    QList<RoomTableState> tables;
    for (qint64 n = 1; n <= 12; ++n) {
        RoomTableState table;
        table.id = QStringLiteral("table_") + QString::number(n);
        table.label = QStringLiteral("Table ") + QString::number(n);
        table.displayNumber = n;
        table.continuousNumber = n;
        table.dailyNumber = n;
        tables.append(table);
    }
    return tables;
}

bool shouldResolvePendingNumbersOnDevice(const RoomTableState &state, const QString &deviceId)
{
    if (!state.isOpen || state.isClosed || state.hasAssignedNumbers())
        return false;
    // A missing or blank opener counts as nobody, which lets any device take the session on.
    const QString openedBy = state.openedByDeviceId.value_or(QString()).trimmed();
    return openedBy.isEmpty() || openedBy == deviceId.trimmed();
}

} // namespace orders
