import Orvanel.Shell

PlaceholderPage {
    title: "Livraisons"
}
