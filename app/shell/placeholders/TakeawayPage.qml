import Orvanel.Shell

PlaceholderPage {
    title: "A emporter"
}
