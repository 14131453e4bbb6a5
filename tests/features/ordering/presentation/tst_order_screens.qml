import QtQuick
import QtQuick.Controls
import QtTest
import Orvanel.Ordering
import "../../../support/qml/row_layout.js" as Rows

Item {
    id: root
    width: 1280
    height: 720

    Component {
        id: pickerComponent
        RoomOrderCatalogPage { anchors.fill: parent; scope: testScope; tableId: seededTableId; tableLabel: "Table 1" }
    }
    Component { id: tablePageComponent; RoomOrderPage { anchors.fill: parent; scope: testScope; tableId: busyTableId } }
    Component { id: retryPageComponent; RoomOrderPage { anchors.fill: parent; scope: testScope; tableId: retryTableId } }
    Component { id: growingPageComponent; RoomOrderPage { anchors.fill: parent; scope: testScope; tableId: growingTableId } }
    Component { id: takeawayPageComponent; RoomOrderPage { anchors.fill: parent; scope: testScope; tableId: takeawayId } }
    Component { id: missingPageComponent; RoomOrderPage { anchors.fill: parent; scope: testScope; tableId: "absente" } }
    Component { id: coversComponent; CoversSheet { } }
    Component { id: textComponent; TextInputDialog { } }
    Component { id: quickNoteComponent; QuickNoteSheet { } }
    Component { id: supplementsComponent; ManageSupplementsSheet { } }
    Component { id: ingredientsComponent; IngredientsSheet { } }
    Component { id: manualNoteComponent; ManualNoteDialog { } }
    Component { id: manualQuantityComponent; ManualQuantityDialog { } }
    Component { id: randomPriceComponent; RandomPriceDialog { } }
    Component { id: choiceComponent; ChoiceSheet { } }
    Component { id: applyCountComponent; ApplyCountSheet { } }
    Component { id: confirmComponent; ConfirmDialog { } }

    TestCase {
        name: "OrderScreens"
        when: windowShown

        // A QML warning while a screen, sheet or dialog loads or runs fails the test.
        function init() { failOnWarning(/\.qml:\d+/) }

        function findText(item, text) {
            if (!item)
                return null
            for (const key of ["text", "title", "placeholderText"]) {
                if (item[key] !== undefined && String(item[key]) === text && (item.visible === undefined || item.visible))
                    return item
            }
            const children = item.children !== undefined ? item.children : []
            for (let i = 0; i < children.length; ++i) {
                const found = findText(children[i], text)
                if (found)
                    return found
            }
            for (const part of ["header", "footer", "contentItem"]) {
                if (item[part] !== undefined && item[part] !== null && item[part].parent !== item) {
                    const inPart = findText(item[part], text)
                    if (inPart)
                        return inPart
                }
            }
            return null
        }
        function expectTexts(root, texts) {
            for (const text of texts)
                tryVerify(() => findText(root, text) !== null, 20000, text)
        }

        function test_picker() {
            const page = createTemporaryObject(pickerComponent, root)
            expectTexts(page, ["Ajouter • Table 1", "Rechercher un produit dans tout le catalogue", "Normal",
                               "Par pièce", "Pizzas", "Boissons", "Margherita", "10.00 EUR", "\uD83D\uDED2 Ajouter"])
            const card = findText(page, "Margherita")
            mouseClick(card)
            expectTexts(page, ["\uD83D\uDED2 Ajouter 1"])
        }

        function test_tablePage() {
            const page = createTemporaryObject(tablePageComponent, root)
            expectTexts(page, ["3 a envoyer", "0 cvt", "A envoyer", "Sans impression", "Envoyees", "Corrections a envoyer",
                               "Corrections envoyees", "Ajouts, annulations et suppressions tracees en attente",
                               "Historique des corrections deja parties en production", "2 - Margherita", "20.00 EUR - A envoyer",
                               "Annulation a envoyer", "Annulation envoyee", "Effacer",
                               "Note / libelle", "Nombre de couverts", "Paiement et actions de fin",
                               "\u27A4 Envoyer", "\uD83D\uDED2 Ajouter"])
        }

        // Choosing a print menu entry closes the menu, though the entries are rebuilt while it runs.
        function test_printMenuClosesOnChoice() {
            const page = createTemporaryObject(tablePageComponent, root)
            expectTexts(page, ["\u27A4 Envoyer"])
            const menuButton = findText(page, "\u22EE")
            verify(menuButton !== null)
            let menu = null
            for (let i = 0; i < menuButton.data.length; ++i)
                if (menuButton.data[i].objectName === "printMenu")
                    menu = menuButton.data[i]
            verify(menu !== null)
            mouseClick(menuButton)
            tryVerify(() => menu.opened, 5000)
            let note = null
            for (let i = 0; i < menu.count; ++i)
                if (menu.itemAt(i).text === "Note")
                    note = menu.itemAt(i)
            verify(note !== null)
            tryVerify(() => note.enabled, 5000)
            mouseClick(note)
            tryVerify(() => !menu.visible, 5000)
        }

        // Every entry of the print menu shows whole, the menu inside the window.
        function test_printMenuShowsEveryEntryWhole() {
            const page = createTemporaryObject(retryPageComponent, root)
            expectTexts(page, ["2 - Margherita"])
            const menuButton = findText(page, "\u22EE")
            let menu = null
            for (let i = 0; i < menuButton.data.length; ++i)
                if (menuButton.data[i].objectName === "printMenu")
                    menu = menuButton.data[i]
            mouseClick(menuButton)
            tryVerify(() => menu.opened, 5000)
            let labels = []
            for (let i = 0; i < menu.count; ++i)
                labels.push(menu.itemAt(i).text)
            tryVerify(() => {
                labels = []
                for (let i = 0; i < menu.count; ++i)
                    labels.push(menu.itemAt(i).text)
                return labels.indexOf("Retenter impression cuisine") >= 0
            }, 5000, "the retry entry")
            for (let i = 0; i < menu.count; ++i) {
                const entry = menu.itemAt(i)
                verify(entry.implicitWidth <= entry.width + 0.5,
                       entry.text + " needs " + entry.implicitWidth + " but has " + entry.width)
            }
            const at = menu.contentItem.mapToItem(root, 0, 0)
            verify(at.x >= -0.5 && at.x + menu.contentItem.width <= root.width + 0.5, "menu at " + at.x)
            menu.close()
        }

        // The layout check over the order pages, wide and narrow.
        function test_layout_data() {
            const rows = []
            for (const width of [1280, 700]) {
                rows.push({ tag: "table " + width, width: width, component: tablePageComponent, shows: "2 - Margherita" })
                rows.push({ tag: "takeaway " + width, width: width, component: takeawayPageComponent, shows: "Nom du client" })
                rows.push({ tag: "picker " + width, width: width, component: pickerComponent, shows: "Margherita" })
            }
            return rows
        }

        function test_layout(data) {
            const faults = Rows.pageFaults(this, data.component, root, data.width, page => findText(page, data.shows) !== null)
            compare(faults.join("\n"), "")
        }

        // The card a text is drawn in, and its rectangle in the window.
        function cardBox(page, text) {
            let item = findText(page, text)
            while (item && item.line === undefined)
                item = item.parent
            if (!item)
                return null
            const at = item.mapToItem(root, 0, 0)
            return { left: at.x, top: at.y, right: at.x + item.width, bottom: at.y + item.height }
        }

        // A section growing from one card to two while the page is open lays both out side by side.
        function test_aSectionGrowingWhileOpenLaysOutItsNewCard() {
            const page = createTemporaryObject(growingPageComponent, root)
            expectTexts(page, ["1 - Reine"])
            worldChanges.sendDish(growingTableId, "Calzone")
            expectTexts(page, ["1 - Calzone"])
            let first = null
            let second = null
            tryVerify(() => {
                first = cardBox(page, "1 - Reine")
                second = cardBox(page, "1 - Calzone")
                return first && second && (first.right <= second.left + 0.5 || second.right <= first.left + 0.5
                                            || first.bottom <= second.top + 0.5 || second.bottom <= first.top + 0.5)
            }, 5000, "the two cards apart")
            // Two columns at this width, each card half of the row.
            compare(Math.round(first.top), Math.round(second.top))
            verify(Math.abs((first.right - first.left) - (second.right - second.left)) < 1,
                   "widths " + (first.right - first.left) + " and " + (second.right - second.left))
        }

        function printMenuOf(page) {
            const menuButton = findText(page, "\u22EE")
            for (let i = 0; i < menuButton.data.length; ++i)
                if (menuButton.data[i].objectName === "printMenu")
                    return { button: menuButton, menu: menuButton.data[i] }
            return null
        }
        function menuLabels(menu) {
            const labels = []
            for (let i = 0; i < menu.count; ++i)
                labels.push(menu.itemAt(i).text)
            return labels
        }

        // An entry offered while the page is open takes its place in the menu, as on a page opened
        // afterwards: the same tap chooses the same entry.
        function test_printMenuKeepsItsOrderWhenAnEntryComesWhileOpen() {
            const page = createTemporaryObject(growingPageComponent, root)
            expectTexts(page, ["1 - Reine"])
            const open = printMenuOf(page)
            tryVerify(() => open.menu.count > 0, 5000)
            verify(menuLabels(open.menu).indexOf("Retenter impression cuisine") < 0)
            worldChanges.failKitchenTicket(growingTableId)
            tryVerify(() => menuLabels(open.menu).indexOf("Retenter impression cuisine") >= 0, 5000, "the retry entry")
            const opened = createTemporaryObject(growingPageComponent, root)
            const fresh = printMenuOf(opened)
            tryVerify(() => menuLabels(fresh.menu).indexOf("Retenter impression cuisine") >= 0, 5000)
            compare(menuLabels(open.menu), menuLabels(fresh.menu))
        }

        function test_takeawayPage() {
            const page = createTemporaryObject(takeawayPageComponent, root)
            expectTexts(page, ["Nom du client", "Telephone du client", "Heure de livraison", "Date de livraison",
                               "Ajouter a une table", "06 12 34 56 78", "A envoyer", "Envoyees",
                               "7.00 EUR - Impression en cours", "\u27A4 En cours"])
            verify(findText(page, "Annuler / effacer") !== null || findText(page, "Cloturer vers caisse") !== null)
        }

        function test_missingPage() {
            const page = createTemporaryObject(missingPageComponent, root)
            expectTexts(page, ["Commande", "Table introuvable."])
        }

        function test_supplementsSheet() {
            const overlay = createTemporaryObject(supplementsComponent, root, { request: overlayRequests.makeSupplementsRequest() })
            overlay.open()
            tryVerify(() => overlay.opened, 5000)
            expectTexts(overlay, ["Gérer les suppléments", "Burger maison", "+ 1 supplément", "\u20AC +1.50 €",
                                  "Rechercher un supplément", "SUPP Cheddar", "1.50 € / unité • 1.50 €", "SUPP Bacon",
                                  "Annuler", "Valider"])
            overlay.close()
        }

        function test_ingredientsSheet() {
            const overlay = createTemporaryObject(ingredientsComponent, root, { request: overlayRequests.makeIngredientsRequest() })
            overlay.open()
            tryVerify(() => overlay.opened, 5000)
            expectTexts(overlay, ["Enlever/remplacer ingredient", "Tomate", "Ingredient retire de cette assiette.",
                                  "Touchez pour retirer cet ingredient.", "Remplacer par",
                                  "Le prix de l assiette reste identique.", "Appliquer le retrait"])
            overlay.close()
        }

        // Each overlay shows its texts for a request of its kind.
        function test_overlays_data() {
            return [
                { tag: "quantity", component: manualQuantityComponent, kind: "manualQuantity",
                  properties: { initialQuantity: 3 }, texts: ["Saisir la quantite", "Annuler", "Appliquer", "0 retire la selection."] },
                { tag: "price", component: randomPriceComponent, kind: "randomPrice",
                  properties: { title: "Prix a saisir - Plat", quantityText: "Quantite selectionnee : 3", fieldLabel: "Montant unitaire" },
                  texts: ["Prix a saisir - Plat", "Quantite selectionnee : 3", "Montant unitaire", "Exemple : 12,50", "Valider"] },
                { tag: "choice", component: choiceComponent, kind: "mandatorySupplement",
                  properties: { title: "Supplément obligatoire • Calzone", subtitle: "Choisissez le supplément obligatoire.",
                                options: [{ name: "Piquante" }, { name: "Douce" }] },
                  texts: ["Supplément obligatoire • Calzone", "Choisissez le supplément obligatoire.", "Piquante", "Douce"] },
                { tag: "count", component: applyCountComponent, kind: "applySupplementCount",
                  properties: { title: "Appliquer le supplement", articleLine: "Article: Calzone", supplementLine: "Supplement: Douce",
                                question: "Choisissez sur combien d articles appliquer ce supplement (max 3).", maximum: 3 },
                  texts: ["Appliquer le supplement", "Article: Calzone", "Supplement: Douce", "Appliquer sur 1"] },
                { tag: "countWithoutArticle", component: applyCountComponent, kind: "applySupplementCount",
                  properties: { title: "Quantite a annuler", question: "Combien ?", valueLine: "0 annule", maximum: 3, minimum: 0 },
                  texts: ["Quantite a annuler", "Combien ?", "0 annule"] },
                { tag: "covers", component: coversComponent, kind: "covers", properties: { covers: 14 },
                  texts: ["Nombre de couverts", "Choisissez rapidement le nombre de couverts.", "12+", "Ex: 14"] },
                { tag: "quickNote", component: quickNoteComponent, kind: "quickNote",
                  properties: { currentNote: "Bien cuit", notes: ["Bien cuit", "Sans sel"] },
                  texts: ["Remarque rapide", "Choisissez une remarque du dico manuel.", "\u2713 Bien cuit", "Sans sel",
                          "\u2715 Supprimer la remarque"] },
                { tag: "quickNoteEmpty", component: quickNoteComponent, kind: "quickNote",
                  properties: { currentNote: "", notes: [] },
                  texts: ["Aucune note configuree", "Ajoutez des notes dans Reglages > Point de vente > Dico Notes manuelles."] },
                { tag: "manualNote", component: manualNoteComponent, kind: "manualNote",
                  properties: { currentNote: "Sans sel", notes: ["Bien cuit", "Sans sel"] },
                  texts: ["Note manuelle", "Saisir une note", "Suggestions du dico notes manuelles", "Supprimer la note",
                          "Valider"] },
                { tag: "text", component: textComponent, kind: "textInput",
                  properties: { title: "Note / libelle de table", label: "Exemple : Terrasse, VIP, Famille", value: "" },
                  texts: ["Note / libelle de table", "Exemple : Terrasse, VIP, Famille", "Annuler", "Enregistrer"] },
                { tag: "confirm", component: confirmComponent, kind: "confirmExit",
                  properties: { title: "Selection en cours", text: "Vous avez 1 article selectionne." },
                  texts: ["Selection en cours", "Vous avez 1 article selectionne."] },
            ]
        }
        // Made before their request is given (as the screenshot tool does): no warning.
        function test_overlaysWithoutARequestLoadQuietly() {
            for (const component of [coversComponent, textComponent, quickNoteComponent, supplementsComponent,
                                     ingredientsComponent, manualNoteComponent, manualQuantityComponent,
                                     randomPriceComponent, choiceComponent, applyCountComponent, confirmComponent])
                verify(createTemporaryObject(component, root))
        }

        // Typing the first character shows the dictionary box: "Valider" stays where it was.
        function test_manualNoteButtonsStayPutWhileTyping() {
            const request = overlayRequests.make("manualNote", { currentNote: "", notes: ["Bien cuit"] })
            const dialog = createTemporaryObject(manualNoteComponent, root, { request: request })
            dialog.open()
            tryVerify(() => dialog.opened, 5000)
            const validate = findText(dialog, "Valider")
            const area = findText(dialog, "Exemple : sauce a part, sans sel, servir plus tard...")
            verify(validate && area)
            const before = validate.mapToItem(null, 0, 0).y
            area.forceActiveFocus()
            keyClick(Qt.Key_Z)
            tryVerify(() => findText(dialog, "Ajouter au dictionnaire") !== null, 5000)
            verify(testEvents.settle(dialog.contentItem))
            compare(validate.mapToItem(null, 0, 0).y, before)
            dialog.close()
        }

        function test_overlays(data) {
            const request = overlayRequests.make(data.kind, data.properties)
            const overlay = createTemporaryObject(data.component, root, { request: request })
            overlay.open()
            tryVerify(() => overlay.opened, 5000)
            expectTexts(overlay, data.texts)
            // The layout check, in the window as wide as it is, then 700 wide.
            const window = root.Window.window
            const wide = window.width
            let faults = []
            for (const width of [wide, 700]) {
                window.width = width
                verify(testEvents.settle(overlay.contentItem))
                faults = faults.concat(Rows.popupFaults(overlay, overlay.parent).map(f => width + ": " + f))
            }
            window.width = wide
            overlay.close()
            compare(faults.join("\n"), "")
        }
    }
}
