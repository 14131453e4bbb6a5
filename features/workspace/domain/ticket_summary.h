#pragma once

#include "features/orders/domain/room_table_state.h"

#include <QList>

namespace workspace {

// The fifteen figures over the shown sessions. Paid means the stored flag only.
struct TicketSummary {
    int sessions = 0;
    int room = 0;
    int takeaway = 0;
    int paid = 0;
    int unpaid = 0;
    double covered = 0.0;          // "Couvert"
    double actualCollected = 0.0;  // "Encaisse reel"
    double onAccount = 0.0;        // "Sur compte"
    double toCollect = 0.0;        // "A encaisser"
    double cash = 0.0;             // "Especes"
    double card = 0.0;             // "Carte"
    double mixed = 0.0;            // "Mixte"
    double other = 0.0;            // "Autre"
    double averageTicket = 0.0;    // "Ticket moyen"
    double total = 0.0;            // "Total"
};

TicketSummary summarizeTickets(const QList<orders::RoomTableState> &sessions);

} // namespace workspace
