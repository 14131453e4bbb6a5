import QtQuick
import QtQuick.Layouts
import Orvanel.Kit
import Orvanel.GeneralSettings

// The cash-register tab: what it shows and the sessions already moved there.
OrderRulesPageFrame {
    id: cashPage
    title: "Regles - Prise de commande - Caisse"

    SectionCard {
        Layout.fillWidth: true
        title: "Caisse"
        subtitle: "Ce bloc resume le fonctionnement actuel de l onglet Caisse, utilise comme vue caisse des tables cloturees."
        InfoTile { glyph: "\u20AC"; title: "Onglet Caisse"; subtitle: "Role : afficher les tables cloturees, leurs lignes et leur total pour le suivi caisse." }
        InfoTile { glyph: "\u21B3"; title: "Acces depuis la salle"; subtitle: "Role : recevoir automatiquement une table fermee depuis la salle sans intervention manuelle supplementaire." }
    }
    SectionCard {
        Layout.fillWidth: true
        Layout.bottomMargin: 16
        title: "Etat actuel"
        subtitle: "Resume des tables deja transferees vers Caisse."
        InfoTile { glyph: "\u2713"; title: "Tables cloturees"; subtitle: cashPage.rulesModel.closedInCashText }
        InfoTile { glyph: "\u2211"; title: "Montant cumule"; subtitle: cashPage.rulesModel.closedAmountText }
    }
}
