import QtQuick
import Orvanel.GeneralSettings

// The rules of the three order-taking tabs.
RuleHubPage {
    title: "Regles - Prise de commande"
    hub: "orderRules"
    heading: "Prise de commande"
    intro: "Ce bloc regroupera les regles des trois onglets operationnels du point de vente."
}
