import Orvanel.Shell

PlaceholderPage {
    title: "Tickets et caisse"
}
