import Orvanel.Shell

PlaceholderPage {
    title: "Reglages"
}
