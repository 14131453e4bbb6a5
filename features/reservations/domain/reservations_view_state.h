#pragma once

#include "agenda_rules.h"

#include <QDate>
#include <QString>

#include <optional>

namespace reservations {

// What the agenda shows: one day, one status, or a search over every day.
struct ReservationsViewState {
    QDate selectedDay;
    AgendaStatusFilter statusFilter = AgendaStatusFilter::planned;
    QString searchQuery;
    std::optional<QString> highlightedReservationId{};

    static ReservationsViewState initial(const QDate &today) { return {today, AgendaStatusFilter::planned, QString(), std::nullopt}; }

    friend bool operator==(const ReservationsViewState &, const ReservationsViewState &) = default;
};

} // namespace reservations
