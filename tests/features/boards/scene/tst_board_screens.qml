import QtQuick
import QtTest
import Orvanel.Boards
import "../../../support/qml/row_layout.js" as Layout

Item {
    id: root
    width: 1280
    height: 720

    Component { id: tablesComponent; TablesPage { anchors.fill: parent; scope: testScope } }
    Component { id: takeawayComponent; TakeawayPage { anchors.fill: parent; scope: testScope } }
    Component { id: deliveryComponent; DeliveryPage { anchors.fill: parent; scope: testScope } }
    Component { id: narrowDeliveryComponent; DeliveryPage { width: 700; height: 720; scope: testScope } }

    TestCase {
        name: "BoardScreens"

        // The layout check over these screens, wide and narrow, once each shows the scene's orders.
        function test_layout_data() {
            const rows = []
            for (const width of [1280, 700])
                for (const [name, component, list, count] of [["tables", tablesComponent, "tableList", 4],
                                                              ["takeaway", takeawayComponent, "takeawayList", 1],
                                                              ["delivery", deliveryComponent, "deliveryList", 1]])
                    rows.push({ tag: name + " " + width, width: width, component: component, list: list, count: count })
            return rows
        }

        function test_layout(data) {
            const ready = page => {
                const list = findChild(page, data.list)
                return list !== null && list.count === data.count && testEvents.settle(page)
            }
            compare(Layout.pageFaults(this, data.component, root, data.width, ready).join("\n"), "")
        }
        when: windowShown

        function findText(item, text) {
            if (!item)
                return null
            if (item.text !== undefined && String(item.text) === text && item.visible)
                return item
            if (item.title !== undefined && String(item.title) === text && item.visible !== false)
                return item
            const children = item.children !== undefined ? item.children : []
            for (let i = 0; i < children.length; ++i) {
                const found = findText(children[i], text)
                if (found)
                    return found
            }
            if (item.contentItem !== undefined && item.contentItem !== null && item.contentItem.parent !== item)
                return findText(item.contentItem, text)
            return null
        }

        function expectTexts(scope, texts) {
            for (const text of texts)
                tryVerify(() => findText(scope, text) !== null, 20000, text)
        }

        function test_tablesBoardShowsItsTablesBannerAndPreview() {
            const page = createTemporaryObject(tablesComponent, root)
            verify(page)
            expectTexts(page, ["Doublon possible detecte", "Garder separees", "Comparer", "Terrasse", "4 cvt",
                               "APERCU CAISSE", "NOTE", "Ouvrir la table"])
            compare(findText(page, "Aucune table ouverte"), null)
            // The newest table is selected first; a tap selects another, its preview follows.
            const list = findChild(page, "tableList")
            tryVerify(() => list.count === 4, 20000)
            list.positionViewAtEnd()
            mouseClick(findChild(page, "tableCell_table_terrasse"))
            expectTexts(page, ["Ouvrir et envoyer la table", "2 tickets a sortir", "Table 1"])
            mouseClick(findChild(page, "previewMode1"))
            expectTexts(page, ["APERCU CUISINE", "CUISINE"])
            mouseClick(findChild(page, "tableCell_table_paid"))
            compare(page.model.selectedId, "table_paid")
            expectTexts(page, ["1 echec cuisine - 1 echec impression", "PAYÉ"])
            compare(page.model.preview.mode, 1)
        }

        function test_newTableDialogAndConflictSheetOpen() {
            const page = createTemporaryObject(tablesComponent, root)
            tryVerify(() => findChild(page, "tableList").count === 4, 20000)
            mouseClick(findChild(page, "addTableButton"))
            const dialog = findChild(page, "newTableDialog")
            tryVerify(() => dialog.opened, 20000)
            verify(page.model.creating)
            expectTexts(dialog, ["Nouvelle table"])
            expectTexts(dialog.contentItem, ["Nombre de couverts", "Autre nombre", "Libelle / note"])
            expectTexts(dialog.footer, ["Annuler", "Passer", "Ouvrir"])
            findText(dialog.footer, "Annuler").clicked()
            tryVerify(() => !dialog.visible && !page.model.creating, 20000)

            mouseClick(findChild(page, "compareButton"))
            const sheet = findChild(page, "conflictSheet")
            tryVerify(() => sheet.opened, 20000)
            expectTexts(sheet.contentItem, ["Verifier les doublons"])
            verify(findChild(sheet.contentItem, "mergeButton").text.startsWith("Fusionner dans Table 4A"))
            sheet.close()
        }
    
        function test_takeawayBoardShowsItsOrdersAndPreview() {
            const page = createTemporaryObject(takeawayComponent, root)
            verify(page)
            tryVerify(() => findChild(page, "takeawayList").count === 1, 20000)
            expectTexts(page, ["Dupont", "APERCU CAISSE", "A EMPORTER", "Ouvrir la commande", "2 tickets a sortir",
                               "Suivi 41"])
            verify(findChild(page, "newTakeawayTile").enabled)
            mouseClick(findChild(page, "previewMode0"))
            expectTexts(page, ["APERCU BAR", "BAR"])
            compare(page.model.layout.columnWidth, 148)
            compare(page.model.layout.cellSize, 128)
        }
    
        function test_deliveryBoardFiltersAndShowsTheDetail() {
            const page = createTemporaryObject(deliveryComponent, root)
            verify(page)
            tryVerify(() => findChild(page, "deliveryList").count === 1, 20000)
            expectTexts(page, ["Livrer", "1 a suivre • 0 livrees", "1/3 articles", "Ouverte", "Reste 24.00",
                               "Dupont • 06 12 34 56 78 • Livraison 18:30", "Partielle", "Non soldee",
                               "Commande ouverte", "Tout cocher", "Tout retirer", "Verifier avant livraison"])
            verify(findChild(page, "deliveryDetail").visible)
            page.model.statusFilter = 1
            expectTexts(page, ["Aucune livraison", "Aucune commande a livrer pour ce filtre."])
            page.model.statusFilter = 0
            const detail = findChild(page, "deliveryDetail")
            mouseClick(findChild(detail, "deliveryMainButton"))
            const dialog = findChild(detail, "closeRequiredDialog")
            tryVerify(() => dialog.opened, 20000)
            expectTexts(dialog.contentItem, ["Veuillez cloturer la commande avant de confirmer la livraison."])
            dialog.reject()
        }

        function test_narrowDeliveryBoardOpensTheSheet() {
            const page = createTemporaryObject(narrowDeliveryComponent, root)
            tryVerify(() => findChild(page, "deliveryList").count === 1, 20000)
            verify(!page.model.wide)
            verify(!findChild(page, "deliveryDetail").visible)
            page.model.select(page.model.selectedId)
            const sheet = findChild(page, "deliverySheet")
            tryVerify(() => sheet.opened, 20000)
            expectTexts(sheet.contentItem, ["Verifier avant livraison", "Tout cocher"])
            sheet.close()
        }
    }
}
