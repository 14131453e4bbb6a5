import QtQuick
import Orvanel.GeneralSettings

// The global rules of the catalog and of its forms.
RuleHubPage {
    title: "Regles - Catalogue"
    hub: SettingsKinds.CatalogRules
    heading: "Catalogue"
    intro: "Ce bloc accueillera les regles globales du catalogue et de ses formulaires."
}
