import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Kit
import Orvanel.Catalog

CatalogRulesPageFrame {
    id: pieceSalePage

    title: "Regles - Catalogue - Vente a la piece"

    SectionCard {
        Layout.fillWidth: true
        Layout.topMargin: 16
        title: "Vente a la piece"
        subtitle: "Ce bloc controle si le mode Par piece reste disponible dans la prise de commande."

        RuleSwitchRow {
            title: "Activer la vente a la piece dans la commande"
            checked: pieceSalePage.rulesModel.pieceSaleOrderingEnabled
            onText: "Role : afficher le mode Par piece quand une categorie le permet. Les categories compatibles restent selectionnables en salle."
            offText: "Role : masquer globalement le mode Par piece dans la commande, meme si certaines categories sont configurees pour cela."
            onSwitched: value => pieceSalePage.rulesModel.setRule(CatalogRulesPageModel.PieceSaleOrderingEnabled, value)
        }
    }

    CatalogTestShortcutsCard {
        rulesModel: pieceSalePage.rulesModel
        categoryShortcut: false
        subtitle: "Ces raccourcis permettent de verifier rapidement quelles categories sont compatibles avec la vente a la piece."
        catalogSubtitle: "Role : verifier les categories et leurs parametres de divisibilite."
        onOpenCatalog: pieceSalePage.openCatalog()
    }

    SectionCard {
        Layout.fillWidth: true
        title: "Effets actuels"
        subtitle: "Ce bloc montre ce que la regle change deja dans la prise de commande."

        RuleStatusTile {
            title: "Mode Par piece"
            text: pieceSalePage.rulesModel.pieceSaleOrderingEnabled
                  ? "Visible dans la commande si la categorie le supporte."
                  : "Masque dans toute la commande, sans modifier la configuration du catalogue."
        }
        RuleStatusTile {
            title: "Categories compatibles"
            text: pieceSalePage.rulesModel.compatibleCategoriesText
        }
    }
}
