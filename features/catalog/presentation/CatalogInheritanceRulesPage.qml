import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Kit
import Orvanel.Catalog

CatalogRulesPageFrame {
    id: inheritancePage

    title: "Regles - Catalogue - Heritage"

    SectionCard {
        Layout.fillWidth: true
        Layout.topMargin: 16
        title: "Heritage"
        subtitle: "Par defaut, un article peut reprendre les options de sa categorie. Activez une regle uniquement si vous voulez qu un article configure pour heriter reste lie a sa categorie dans le temps."

        RuleSwitchRow {
            title: "TVA article dependantes de la categorie"
            checked: inheritancePage.rulesModel.forceCategoryVatInheritance
            onText: "Role : quand un article est programme pour reprendre sa categorie, ses TVA restent synchronisees si la categorie change."
            offText: "Role : un article peut reprendre les TVA de sa categorie a la creation ou a l edition, sans rester lie ensuite."
            onSwitched: value => inheritancePage.rulesModel.setRule(CatalogRulesPageModel.ForceCategoryVatInheritance, value)
        }
        RuleSwitchRow {
            title: "Imprimantes article dependantes de la categorie"
            checked: inheritancePage.rulesModel.forceCategoryPrinterInheritance
            onText: "Role : quand un article est programme pour reprendre sa categorie, ses imprimantes restent synchronisees si la categorie change."
            offText: "Role : un article peut reprendre les imprimantes de sa categorie a la creation ou a l edition, sans rester lie ensuite."
            onSwitched: value => inheritancePage.rulesModel.setRule(CatalogRulesPageModel.ForceCategoryPrinterInheritance, value)
        }
    }

    CatalogTestShortcutsCard {
        rulesModel: inheritancePage.rulesModel
        subtitle: "Utilisez ces raccourcis pour verifier tout de suite l effet reel des regles dans les formulaires article."
        onOpenCatalog: inheritancePage.openCatalog()
        onOpenCategory: inheritancePage.openTestCategory()
    }

    SectionCard {
        Layout.fillWidth: true
        title: "Effets actuels"
        subtitle: "Ce bloc resume ce que les regles changent deja concretement dans le catalogue."

        RuleStatusTile {
            title: "TVA article"
            text: inheritancePage.rulesModel.forceCategoryVatInheritance
                  ? "Role : montrer le resultat visible. Les articles configures pour heriter restent synchronises avec leur categorie quand elle change."
                  : "Role : montrer le resultat visible. Les articles peuvent reprendre les TVA de leur categorie, sans resynchronisation automatique ensuite."
        }
        RuleStatusTile {
            title: "Imprimantes article"
            text: inheritancePage.rulesModel.forceCategoryPrinterInheritance
                  ? "Role : montrer le resultat visible. Les articles configures pour heriter restent synchronises avec leur categorie quand elle change."
                  : "Role : montrer le resultat visible. Les articles peuvent reprendre les imprimantes de leur categorie, sans resynchronisation automatique ensuite."
        }
    }
}
