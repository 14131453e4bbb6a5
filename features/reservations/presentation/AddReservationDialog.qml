// A new reservation on the agenda's day.
ReservationFormDialog {
    reservationId: ""
}
