import QtQuick
import QtQuick.Layouts
import Orvanel.Kit
import Orvanel.GeneralSettings

// The dining-room rules: what the room does, the auto-close rule and the room right now.
OrderRulesPageFrame {
    id: sallePage
    title: "Regles - Prise de commande - Salle"

    SectionCard {
        Layout.fillWidth: true
        title: "Salle"
        subtitle: "Ce bloc resume les comportements actifs de la salle et de la synchronisation avec le serveur."
        InfoTile { glyph: "\u25A6"; title: "Ouverture de table"; subtitle: "Role : ouvrir une table avec numerotation locale et consolidation sur le serveur." }
        InfoTile { glyph: "\u21C4"; title: "Synchronisation salle"; subtitle: "Role : lire et modifier les commandes directement dans la projection canonique du serveur." }
        InfoTile { glyph: "\u2713"; title: "Cloture de table"; subtitle: "Role : renvoyer automatiquement vers la salle apres cloture si la table est bien fermee." }
    }
    AutoCloseRuleCard { rulesModel: sallePage.rulesModel }
    SectionCard {
        Layout.fillWidth: true
        Layout.bottomMargin: 16
        title: "Etat actuel"
        subtitle: "Photographie rapide de la salle en cours de service."
        InfoTile { glyph: "\u25A2"; title: "Tables ouvertes"; subtitle: sallePage.rulesModel.openTablesText }
        InfoTile { glyph: "\u2713"; title: "Tables fermees"; subtitle: sallePage.rulesModel.closedTablesText }
        InfoTile { glyph: "\u23F3"; title: "Articles en attente"; subtitle: sallePage.rulesModel.pendingLinesText }
    }
}
