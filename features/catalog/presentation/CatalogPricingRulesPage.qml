import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Kit
import Orvanel.Catalog
import Orvanel.Theme

CatalogRulesPageFrame {
    id: pricingPage

    title: "Regles - Catalogue - Tarification"

    SectionCard {
        Layout.fillWidth: true
        Layout.topMargin: 16
        title: "Tarification"
        subtitle: "Activez uniquement les regles qui doivent s appliquer a tous les articles du catalogue."

        RuleSwitchRow {
            title: "Prix a emporter / salle differents"
            checked: pricingPage.rulesModel.differentPrices
            onText: "Role : autoriser un prix specifique a emporter. Le formulaire article affiche deux champs prix distincts."
            offText: "Role : simplifier la saisie. Le formulaire article affiche un seul prix et applique automatiquement la meme valeur aux deux modes."
            onSwitched: value => pricingPage.rulesModel.setRule(CatalogRulesPageModel.DifferentPrices, value)
        }
        RuleSwitchRow {
            title: "TVA a emporter / salle differentes"
            checked: pricingPage.rulesModel.differentVat
            onText: "Role : autoriser une TVA specifique a emporter. Le formulaire article affiche deux champs TVA distincts."
            offText: "Role : unifier la TVA article. Le formulaire article n affiche qu une seule TVA manuelle quand l article ne reprend pas la TVA de sa categorie."
            onSwitched: value => pricingPage.rulesModel.setRule(CatalogRulesPageModel.DifferentVat, value)
        }
        RuleSwitchRow {
            title: "Prix obligatoire pour enregistrer un article"
            checked: pricingPage.rulesModel.priceRequiredToSaveItem
            onText: "Role : eviter les articles incomplets. L enregistrement est bloque si aucun prix n est saisi."
            offText: onText
            onSwitched: value => pricingPage.rulesModel.setRule(CatalogRulesPageModel.PriceRequiredToSaveItem, value)
        }
        RuleSwitchRow {
            title: "Appliquer un prix minimal aux supplements"
            checked: pricingPage.rulesModel.minimumSupplementPriceEnabled
            onText: "Role : remonter automatiquement tout supplement inferieur a " + pricingPage.rulesModel.minimumSupplementAmount + "."
            offText: "Role : laisser chaque supplement utiliser son prix normal, meme s il est inferieur a un seuil minimal."
            onSwitched: value => pricingPage.rulesModel.setRule(CatalogRulesPageModel.MinimumSupplementPriceEnabled, value)
        }
        ItemDelegate {
            Layout.fillWidth: true
            onClicked: {
                amountField.text = pricingPage.rulesModel.minimumSupplementInput
                amountDialog.error = ""
                amountDialog.open()
            }
            contentItem: RowLayout {
                Label { text: "\u20AC" }
                ColumnLayout {
                    Layout.fillWidth: true
                    Label { text: "Montant minimal du supplement"; font.bold: true }
                    Label {
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        text: (pricingPage.rulesModel.minimumSupplementPriceEnabled
                               ? "Role : definir le montant plancher applique aux supplements. Valeur actuelle : "
                               : "Role : preparer le seuil utilise si vous activez la regle. Valeur actuelle : ")
                              + pricingPage.rulesModel.minimumSupplementAmount + "."
                    }
                }
                Label { text: "\u270E" }
            }
        }
    }

    CatalogTestShortcutsCard {
        rulesModel: pricingPage.rulesModel
        subtitle: "Utilisez ces raccourcis pour controler tout de suite l effet reel des regles dans les formulaires du catalogue."
        onOpenCatalog: pricingPage.openCatalog()
        onOpenCategory: pricingPage.openTestCategory()
    }

    SectionCard {
        Layout.fillWidth: true
        title: "Effets actuels"
        subtitle: "Ce bloc resume ce que les regles changent deja concretement dans le catalogue."

        RuleStatusTile {
            title: "Champs prix article"
            text: !pricingPage.rulesModel.differentPrices
                  ? "Role : montrer le resultat visible. Un seul champ prix est affiche dans le formulaire article."
                  : "Role : montrer le resultat visible. Les champs prix sur place et prix a emporter restent distincts."
        }
        RuleStatusTile {
            title: "Champs TVA article"
            text: !pricingPage.rulesModel.differentVat
                  ? "Role : montrer le resultat visible. Une seule TVA manuelle est affichee quand l article n herite pas de sa categorie."
                  : "Role : montrer le resultat visible. Les TVA sur place et a emporter restent distinctes au niveau article."
        }
        RuleStatusTile {
            title: "Validation a l enregistrement"
            text: pricingPage.rulesModel.priceRequiredToSaveItem
                  ? "Role : montrer la consequence metier. Un article sans prix est refuse a l enregistrement."
                  : "Role : montrer la consequence metier. Un article sans prix peut encore etre enregistre comme brouillon archive."
        }
        RuleStatusTile {
            title: "Prix supplements a la commande"
            text: pricingPage.rulesModel.minimumSupplementPriceEnabled
                  ? "Role : montrer la consequence metier. Tout supplement inferieur a " + pricingPage.rulesModel.minimumSupplementAmount
                    + " sera facture " + pricingPage.rulesModel.minimumSupplementAmount + "."
                  : "Role : montrer la consequence metier. Les supplements conservent leur prix catalogue normal."
        }
    }

    Dialog {
        id: amountDialog
        property string error
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: "Montant minimal du supplement"
        ColumnLayout {
            Label { text: "Montant minimal" }
            TextField {
                id: amountField
                placeholderText: "Exemple : 2,00"
                inputMethodHints: Qt.ImhFormattedNumbersOnly
            }
            Label { visible: amountDialog.error !== ""; text: amountDialog.error; color: AppTheme.light.error }
        }
        footer: DialogButtonBox {
            Button { text: "Annuler"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            Button {
                text: "Enregistrer"
                highlighted: true
                onClicked: {
                    amountDialog.error = pricingPage.rulesModel.minimumSupplementPriceError(amountField.text)
                    if (pricingPage.rulesModel.saveMinimumSupplementPrice(amountField.text))
                        amountDialog.close()
                }
            }
        }
    }
}
