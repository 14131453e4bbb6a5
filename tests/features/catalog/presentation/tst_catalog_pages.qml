import QtQuick
import QtTest
import Orvanel.Catalog
import Orvanel.Kit
import "../../../support/qml/row_layout.js" as Rows

Item {
    id: root
    width: 1280
    height: 720

    Component { id: settingsComponent; CatalogSettingsPage { anchors.fill: parent; scope: testScope } }
    Component {
        id: detailsComponent
        CatalogCategoryDetailsPage { anchors.fill: parent; scope: testScope; categoryId: seededCategoryId }
    }
    Component { id: missingComponent; CatalogCategoryDetailsPage { anchors.fill: parent; scope: testScope; categoryId: "absente" } }
    Component { id: pricingComponent; CatalogPricingRulesPage { anchors.fill: parent; scope: testScope } }
    Component { id: inheritanceComponent; CatalogInheritanceRulesPage { anchors.fill: parent; scope: testScope } }
    Component { id: constituentsComponent; CatalogConstituentsRulesPage { anchors.fill: parent; scope: testScope } }
    Component { id: pieceSaleComponent; CatalogPieceSaleRulesPage { anchors.fill: parent; scope: testScope } }
    Component { id: categoryDialogComponent; CatalogCategoryDialog { } }
    Component { id: itemDialogComponent; CatalogItemDialog { } }
    Component { id: constitutionDialogComponent; CatalogItemConstitutionDialog { } }
    Component { id: settingsModelComponent; CatalogSettingsPageModel { scope: testScope } }
    Component { id: detailsModelComponent; CatalogCategoryDetailsModel { scope: testScope; categoryId: seededCategoryId } }

    TestCase {
        name: "CatalogPages"
        when: windowShown

        function findText(item, text) {
            if (!item)
                return null
            if (item.text !== undefined && String(item.text) === text && item.visible)
                return item
            if (item.placeholderText !== undefined && String(item.placeholderText) === text && item.visible)
                return item
            if (item.title !== undefined && String(item.title) === text)
                return item
            const children = item.children !== undefined ? item.children : []
            for (let i = 0; i < children.length; ++i) {
                const found = findText(children[i], text)
                if (found)
                    return found
            }
            for (const part of ["header", "footer"]) {
                if (item[part] !== undefined && item[part] !== null && item[part].parent !== item) {
                    const inPart = findText(item[part], text)
                    if (inPart)
                        return inPart
                }
            }
            if (item.contentItem !== undefined && item.contentItem !== null && item.contentItem.parent !== item)
                return findText(item.contentItem, text)
            return null
        }

        function expectTexts(root, texts) {
            for (const text of texts)
                tryVerify(() => findText(root, text) !== null, 20000, text)
        }

        // Three rows named rowName, laid out one below the other inside their card.
        function expectRowsApart(page, rowName) {
            tryVerify(() => Rows.findAll(page, rowName).length === 3, 5000, "three " + rowName)
            let fault = Rows.layoutFault(Rows.findAll(page, rowName), root)
            for (let i = 0; i < 50 && fault !== ""; ++i) {
                wait(100)
                fault = Rows.layoutFault(Rows.findAll(page, rowName), root)
            }
            compare(fault, "", rowName)
        }

        function test_settingsPage() {
            const page = createTemporaryObject(settingsComponent, root)
            expectTexts(page, ["Reglages - Catalogue", "Recherche et filtres", "Rechercher un produit", "Actifs",
                               "Archivés", "Tous", "Catalogue", "Boissons", "Imprimantes : ", "+ Ajouter une categorie"])
            expectRowsApart(page, "categoryRow")
        }

        function test_detailsPage() {
            const page = createTemporaryObject(detailsComponent, root)
            expectTexts(page, ["Boissons", "Catégorie", "TVA sur place", "Aucune imprimante associée",
                               "Rechercher un article", "Articles", "Coca", "Salle : 3.50 € • Emporter : 3.50 €",
                               "+ Ajouter un article"])
            expectRowsApart(page, "articleRow")
            const missing = createTemporaryObject(missingComponent, root)
            expectTexts(missing, ["Catalogue", "Cette catégorie est introuvable."])
        }

        function test_rulePages_data() {
            return [
                { tag: "pricing", component: pricingComponent,
                  texts: ["Regles - Catalogue - Tarification", "Prix a emporter / salle differents",
                          "Montant minimal du supplement", "Tester sur Boissons", "Effets actuels"] },
                { tag: "inheritance", component: inheritanceComponent,
                  texts: ["Regles - Catalogue - Heritage", "TVA article dependantes de la categorie", "Ouvrir le catalogue"] },
                { tag: "constituents", component: constituentsComponent,
                  texts: ["Regles - Catalogue - Constituants et supplements", "Activer la constitution des articles",
                          "Supplement obligatoire"] },
                { tag: "pieceSale", component: pieceSaleComponent,
                  texts: ["Regles - Catalogue - Vente a la piece", "Activer la vente a la piece dans la commande",
                          "Aucune categorie active n est actuellement configuree pour la vente a la piece."] },
            ]
        }

        function test_rulePages(data) {
            const page = createTemporaryObject(data.component, root)
            expectTexts(page, data.texts)
        }

        // A switch of each rule page saves its own rule; moved back, the rule is as before.
        function test_ruleSwitchesSaveTheirRule_data() {
            return [
                { tag: "pricing", component: pricingComponent, title: "Prix a emporter / salle differents",
                  rule: "differentPrices" },
                { tag: "inheritance", component: inheritanceComponent,
                  title: "Imprimantes article dependantes de la categorie", rule: "forceCategoryPrinterInheritance" },
                { tag: "constituents", component: constituentsComponent,
                  title: "Afficher la constitution sur les tickets de production",
                  rule: "printConstituentsOnProductionTickets" },
                { tag: "pieceSale", component: pieceSaleComponent, title: "Activer la vente a la piece dans la commande",
                  rule: "pieceSaleOrderingEnabled" },
            ]
        }

        function test_ruleSwitchesSaveTheirRule(data) {
            const page = createTemporaryObject(data.component, root)
            tryVerify(() => !page.rulesModel.loading, 20000)
            const row = findText(page, data.title)
            verify(row, data.title)
            const toggle = row.children[0]
            const before = page.rulesModel[data.rule]
            const others = ["differentPrices", "forceCategoryPrinterInheritance", "printConstituentsOnProductionTickets",
                            "pieceSaleOrderingEnabled"].filter(name => name !== data.rule)
            const othersBefore = others.map(name => page.rulesModel[name])
            mouseClick(toggle)
            tryVerify(() => page.rulesModel[data.rule] === !before, 20000, "the switch saved " + data.rule)
            compare(toggle.checked, !before)
            compare(others.map(name => page.rulesModel[name]), othersBefore)
            mouseClick(toggle)
            tryVerify(() => page.rulesModel[data.rule] === before, 20000, "moved back")
        }

        function test_categoryDialog() {
            const pageModel = createTemporaryObject(settingsModelComponent, root)
            const dialog = createTemporaryObject(categoryDialogComponent, root, { form: pageModel.createCategoryDialog("") })
            dialog.open()
            expectTexts(dialog, ["Ajouter une catégorie", "Nom de la catégorie", "Aucune imprimante autorisée",
                                 "Aucune imprimante configurée pour le moment.", "Divisible en suppléments", "Ajouter"])
        }

        // Left scrolled down, a form dialog opens again at its top.
        function test_formDialogsReopenAtTheirTop() {
            const pageModel = createTemporaryObject(detailsModelComponent, root)
            tryVerify(() => pageModel.pageState === CatalogCategoryDetailsModel.Ready, 20000)
            const settings = createTemporaryObject(settingsModelComponent, root)
            for (const dialog of [createTemporaryObject(categoryDialogComponent, root, { form: settings.createCategoryDialog("") }),
                                  createTemporaryObject(itemDialogComponent, root, { form: pageModel.createItemDialog("") })]) {
                dialog.height = 300   // as in a short window, or with many printers listed
                dialog.open()
                tryVerify(() => dialog.opened)
                const flick = dialog.contentItem.children[0].contentItem
                tryVerify(() => flick.contentHeight > flick.height, 5000, "the form scrolls at this size")
                flick.contentY = flick.contentHeight - flick.height
                dialog.close()
                tryVerify(() => !dialog.visible)
                dialog.open()
                tryVerify(() => dialog.opened)
                compare(flick.contentY, 0)
                dialog.close()
            }
        }

        // A refused form keeps its dialog open with what was typed; a stored one closes it.
        function test_refusedFormStaysOpen_data() {
            return [
                { tag: "category", component: settingsComponent, dialogName: "categoryDialog",
                  field: "Exemple : SND, GRL, SAL", typed: "SND", refusal: "Le nom de la catégorie est obligatoire." },
                { tag: "article", component: detailsComponent, dialogName: "itemDialog",
                  field: "Prix sur place", typed: "4.5", refusal: "Le nom de l’article est obligatoire." },
            ]
        }

        function test_refusedFormStaysOpen(data) {
            const page = createTemporaryObject(data.component, root)
            tryVerify(() => findText(page, "Boissons") !== null, 20000)
            page.openDialog("")
            const dialog = findChild(page, data.dialogName)
            tryVerify(() => dialog.opened)
            const field = fieldAfter(dialog, data.field)
            verify(field, data.field)
            field.text = data.typed
            field.textEdited()
            const messenger = PageKit.messenger(testScope)
            while (messenger.showing)
                messenger.hideCurrent()
            mouseClick(findText(dialog, "Ajouter"))
            tryCompare(messenger, "currentMessage", data.refusal, 20000)
            testEvents.drain()
            verify(dialog.opened, "the refused form is still open")
            compare(field.text, data.typed)
            // Stored (the fixture's lists stay as they are), the form closes its dialog.
            dialog.form.saved()
            tryVerify(() => !dialog.visible, 5000, "the stored form closes")
        }

        // The text field that follows the label (or is the field) named text.
        function fieldAfter(dialog, text) {
            const found = findText(dialog, text)
            if (!found || found.placeholderText !== undefined)
                return found
            const siblings = found.parent.children
            for (let i = 0; i < siblings.length; ++i) {
                if (siblings[i] === found)
                    return siblings[i + 1]
            }
            return null
        }

        // Taller than the dialog, a form shows its vertical bar at rest and never scrolls
        // sideways, so no bar lies over its last field.
        function test_formDialogsShowTheyScroll() {
            const pageModel = createTemporaryObject(detailsModelComponent, root)
            tryVerify(() => pageModel.pageState === CatalogCategoryDetailsModel.Ready, 20000)
            const settings = createTemporaryObject(settingsModelComponent, root)
            for (const dialog of [createTemporaryObject(categoryDialogComponent, root, { form: settings.createCategoryDialog("") }),
                                  createTemporaryObject(itemDialogComponent, root, { form: pageModel.createItemDialog("") })]) {
                dialog.height = 300
                dialog.open()
                tryVerify(() => dialog.opened)
                const view = dialog.contentItem.children[0]
                const flick = view.contentItem
                tryVerify(() => flick.contentHeight > flick.height, 5000, "the form scrolls at this size")
                const bars = Array.from(view.children).filter(child => child.orientation !== undefined
                                                                        && child.policy !== undefined)
                const vertical = bars.find(bar => bar.orientation === Qt.Vertical)
                verify(vertical, "a vertical bar")
                tryVerify(() => vertical.visible && vertical.contentItem.opacity > 0.5, 3000, "the bar shows at rest")
                verify(flick.contentWidth <= flick.width + 0.5,
                       "no sideways scrolling: content " + flick.contentWidth + " in " + flick.width)
                const column = flick.contentItem.children[0]
                verify(column.width <= vertical.mapToItem(flick, 0, 0).x + 0.5, "the fields stay clear of the bar")
                dialog.close()
                tryVerify(() => !dialog.visible)
            }
        }

        // The layout check over every page and dialog of the catalog, wide and narrow.
        function test_layout_data() {
            const screens = [
                { name: "settings", component: settingsComponent, shows: "Boissons" },
                { name: "details", component: detailsComponent, shows: "Coca" },
                { name: "pricing", component: pricingComponent, shows: "Effets actuels" },
                { name: "inheritance", component: inheritanceComponent, shows: "Ouvrir le catalogue" },
                { name: "constituents", component: constituentsComponent, shows: "Supplement obligatoire" },
                { name: "pieceSale", component: pieceSaleComponent, shows: "Activer la vente a la piece dans la commande" },
                { name: "categoryDialog", dialog: "category" },
                { name: "itemDialog", dialog: "item" },
                { name: "constitutionDialog", dialog: "constitution" },
            ]
            const rows = []
            for (const width of [1280, 700])
                for (const screen of screens)
                    rows.push(Object.assign({ tag: screen.name + " " + width, width: width }, screen))
            return rows
        }

        function test_layout(data) {
            root.width = data.width
            let faults = []
            if (data.component) {
                faults = Rows.pageFaults(this, data.component, root, data.width, page => findText(page, data.shows) !== null)
            } else {
                const dialog = createdDialog(data.dialog)
                dialog.open()
                tryVerify(() => dialog.opened)
                faults = Rows.popupFaults(dialog, root)
                dialog.close()
            }
            root.width = 1280
            compare(faults.join("\n"), "")
        }

        function createdDialog(kind) {
            if (kind === "category") {
                const settings = createTemporaryObject(settingsModelComponent, root)
                return createTemporaryObject(categoryDialogComponent, root, { form: settings.createCategoryDialog("") })
            }
            const pageModel = createTemporaryObject(detailsModelComponent, root)
            tryVerify(() => pageModel.pageState === CatalogCategoryDetailsModel.Ready, 20000)
            const form = pageModel.createItemDialog("")
            if (kind === "item")
                return createTemporaryObject(itemDialogComponent, root, { form: form })
            return createTemporaryObject(constitutionDialogComponent, root, { form: form.createConstitutionDialog() })
        }

        function test_itemAndConstitutionDialogs() {
            const pageModel = createTemporaryObject(detailsModelComponent, root)
            tryVerify(() => pageModel.pageState === CatalogCategoryDetailsModel.Ready, 20000)
            const form = pageModel.createItemDialog("")
            const dialog = createTemporaryObject(itemDialogComponent, root, { form: form })
            dialog.open()
            expectTexts(dialog, ["Ajouter un article", "Nom de l'article", "Constitution", "Prix sur place",
                                 "Sans prix saisi, le produit sera enregistre comme brouillon archive.",
                                 "Reprendre les TVA de la categorie", "Supplement obligatoire"])
            const constitution = createTemporaryObject(constitutionDialogComponent, root,
                                                       { form: form.createConstitutionDialog() })
            constitution.open()
            expectTexts(constitution, ["Constitution",
                                       "Aucune categorie de supplements avec articles disponibles pour le moment."])
        }
    }
}
