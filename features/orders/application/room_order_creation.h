#pragma once

#include "features/orders/domain/room_table_state.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <exception>

namespace orders {

struct RoomSessionCreationResult {
    RoomTableState state;
    QString message;
};

// No number could be reserved, so no session was opened.
class RoomOrderCreationBlocked : public std::exception {
public:
    RoomOrderCreationBlocked();
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// "Table " / "Emporte " + n, or "... en attente" below 1.
QString buildOrderLabel(qint64 dailyNumber, OrderSessionKind kind);

// The 12 dine-in placeholders shown until the first snapshot.
QList<RoomTableState> buildDefaultRoomTables();

// Open, not closed, without numbers, and opened by this device or by nobody in particular.
bool shouldResolvePendingNumbersOnDevice(const RoomTableState &state, const QString &deviceId);

} // namespace orders
