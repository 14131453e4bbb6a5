#pragma once

#include "features/orders/domain/room_table_state.h"

#include <QList>
#include <QString>

#include <optional>

namespace orders {

// What the write guard answers for a session another device closed.
inline QString closedRemotelyMessage()
{
    return QStringLiteral("Cette commande est deja cloturee dans Firestore et ne peut pas etre modifiee.");
}

inline QString mergedAwayMessage()
{
    return QStringLiteral("Cette table a ete fusionnee dans une autre et ne peut plus etre modifiee.");
}

// A change of one session, and whether it reached the store.
struct RoomTableWriteResult {
    // As written, or as stored when the write guard refused (the fallback when none).
    RoomTableState state;
    bool written = false;
    // The write guard's message when it refused; empty otherwise.
    QString message{};
};

// A change of several sessions in one transaction: all written or none.
struct RoomTablesWriteResult {
    bool written = false;
    QString message{};
    // The stored sessions the change started from, in the order of the ids.
    QList<std::optional<RoomTableState>> read{};
    // As written; empty when refused.
    QList<RoomTableState> tables{};
};

} // namespace orders
