import Orvanel.Shell

PlaceholderPage {
    title: "Salle"
}
