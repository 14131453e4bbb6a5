import QtQuick
import Orvanel.GeneralSettings

// The business rules of the point of sale, in two blocks.
RuleHubPage {
    title: "Point de vente - Regles"
    hub: SettingsKinds.Rules
    heading: "Regles"
    intro: "Les regles du point de vente sont organisees en deux blocs : prise de commande et catalogue."
}
