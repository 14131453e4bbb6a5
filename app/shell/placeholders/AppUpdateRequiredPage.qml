import Orvanel.Shell

PlaceholderPage {
    title: "Mise a jour requise"
    // The AppVersionStatus that blocks the application.
    property var status
}
