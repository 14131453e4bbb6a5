import QtQuick
import QtQuick.Layouts
import Orvanel.Kit
import Orvanel.GeneralSettings

// The takeaway rules: what the takeaway flow does and the auto-close rule.
OrderRulesPageFrame {
    id: takeawayPage
    title: "Regles - Prise de commande - Emporte"

    SectionCard {
        Layout.fillWidth: true
        title: "Emporte"
        subtitle: "Ce bloc resume les comportements actuellement relies au flux emporte."
        InfoTile { glyph: "\u2615"; title: "Commande emporte"; subtitle: "Role : reutiliser le catalogue, les supplements et les regles produit dans le flux a emporter." }
        InfoTile { glyph: "\u20AC"; title: "Prix emporte"; subtitle: "Role : appliquer les prix et TVA emporte selon les regles du catalogue quand elles sont differenciees." }
        InfoTile { glyph: "\u2668"; title: "Preparation"; subtitle: "Role : conserver les informations produit et supplements pour l impression de production quand le flux emporte l utilise." }
    }
    AutoCloseRuleCard {
        Layout.bottomMargin: 16
        rulesModel: takeawayPage.rulesModel
    }
}
