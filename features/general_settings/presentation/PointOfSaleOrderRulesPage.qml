import QtQuick
import Orvanel.GeneralSettings

// The rules of the three order-taking tabs.
RuleHubPage {
    title: "Regles - Prise de commande"
    hub: SettingsKinds.OrderRules
    heading: "Prise de commande"
    intro: "Ce bloc regroupera les regles des trois onglets operationnels du point de vente."
}
