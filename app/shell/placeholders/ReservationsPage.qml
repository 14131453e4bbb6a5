import Orvanel.Shell

PlaceholderPage {
    title: "Reservations"
    // Focuses that reservation once it is loaded.
    property string reservationId
}
