import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Kit
import Orvanel.Catalog

CatalogRulesPageFrame {
    id: constituentsPage

    title: "Regles - Catalogue - Constituants et supplements"

    SectionCard {
        Layout.fillWidth: true
        Layout.topMargin: 16
        title: "Constituants et supplements"
        subtitle: "Activez uniquement les regles qui doivent simplifier les fiches article et la prise de commande."

        RuleSwitchRow {
            title: "Activer la constitution des articles"
            checked: constituentsPage.rulesModel.articleConstitutionEnabled
            onText: "Role : afficher le bouton Constitution dans la fiche article pour composer un produit."
            offText: "Role : masquer la gestion de constitution dans la fiche article pour alleger le formulaire."
            onSwitched: value => constituentsPage.rulesModel.setRule(CatalogRulesPageModel.ArticleConstitutionEnabled, value)
        }
        RuleSwitchRow {
            title: "Afficher la constitution sur les tickets de production"
            checked: constituentsPage.rulesModel.printConstituentsOnProductionTickets
            onText: "Role : imprimer le detail de la constitution sur les tickets cuisine et bar."
            offText: "Role : garder les tickets de production plus courts, sans detail de constitution."
            onSwitched: value => constituentsPage.rulesModel.setRule(CatalogRulesPageModel.PrintConstituentsOnProductionTickets, value)
        }
        RuleSwitchRow {
            title: "Activer les supplements obligatoires"
            checked: constituentsPage.rulesModel.mandatorySupplementsEnabled
            onText: "Role : autoriser la regle Supplement obligatoire sur un article, avec choix d une categorie de supplements."
            offText: "Role : retirer la logique de supplement obligatoire du formulaire article et de la prise de commande."
            onSwitched: value => constituentsPage.rulesModel.setRule(CatalogRulesPageModel.MandatorySupplementsEnabled, value)
        }
    }

    CatalogTestShortcutsCard {
        rulesModel: constituentsPage.rulesModel
        subtitle: "Utilisez ces raccourcis pour verifier tout de suite l effet reel des regles dans les formulaires article."
        onOpenCatalog: constituentsPage.openCatalog()
        onOpenCategory: constituentsPage.openTestCategory()
    }

    SectionCard {
        Layout.fillWidth: true
        title: "Effets actuels"
        subtitle: "Ce bloc resume ce que les regles changent deja concretement dans le catalogue et en production."

        RuleStatusTile {
            title: "Fiche article"
            text: constituentsPage.rulesModel.articleConstitutionEnabled
                  ? "Role : montrer le resultat visible. La fiche article propose la gestion de Constitution."
                  : "Role : montrer le resultat visible. La fiche article ne propose plus la gestion de Constitution."
        }
        RuleStatusTile {
            title: "Tickets cuisine et bar"
            text: constituentsPage.rulesModel.printConstituentsOnProductionTickets
                  ? "Role : montrer le resultat visible. Les tickets de production afficheront le detail de la constitution."
                  : "Role : montrer le resultat visible. Les tickets de production ne montreront pas la constitution."
        }
        RuleStatusTile {
            title: "Supplement obligatoire"
            text: constituentsPage.rulesModel.mandatorySupplementsEnabled
                  ? "Role : montrer le resultat visible. La fiche article peut imposer un supplement et une categorie associee."
                  : "Role : montrer le resultat visible. La logique de supplement obligatoire est desactivee dans la fiche article et a la commande."
        }
    }
}
