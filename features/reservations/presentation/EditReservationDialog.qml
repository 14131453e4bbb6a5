// The form filled from one reservation.
ReservationFormDialog {
    required property string editedReservationId
    reservationId: editedReservationId
}
