import QtQuick
import QtQuick.Controls
import QtTest
import Orvanel.Orders

Item {
    id: root
    width: 1280
    height: 720

    Component {
        id: pickerComponent
        RoomOrderCatalogPage { anchors.fill: parent; scope: testScope; tableId: seededTableId; tableLabel: "Table 1" }
    }
    Component { id: manualQuantityComponent; ManualQuantityDialog { } }
    Component { id: randomPriceComponent; RandomPriceDialog { } }
    Component { id: choiceComponent; ChoiceSheet { } }
    Component { id: applyCountComponent; ApplyCountSheet { } }
    Component { id: confirmComponent; ConfirmDialog { } }

    TestCase {
        name: "OrderScreens"
        when: windowShown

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
                { tag: "confirm", component: confirmComponent, kind: "confirmExit",
                  properties: { title: "Selection en cours", text: "Vous avez 1 article selectionne." },
                  texts: ["Selection en cours", "Vous avez 1 article selectionne."] },
            ]
        }
        function test_overlays(data) {
            const request = overlayRequests.make(data.kind, data.properties)
            const overlay = createTemporaryObject(data.component, root, { request: request })
            overlay.open()
            tryVerify(() => overlay.opened, 5000)
            expectTexts(overlay, data.texts)
            overlay.close()
        }
    }
}
