import QtQuick
import QtQuick.Controls
import QtTest
import Orvanel.Workspace
import "../../../support/qml/row_layout.js" as Rows

Item {
    id: root
    width: 1600
    height: 1200

    Component { id: pageComponent; OrdersPage { anchors.fill: parent } }

    TestCase {
        name: "OrdersPage"
        when: windowShown

        function openPage(scope, w, h) {
            root.width = w
            root.height = h
            const page = createTemporaryObject(pageComponent, root, { scope: scope })
            verify(page !== null)
            // The layout follows the window; the test window keeps its first size.
            page.windowWidth = w
            page.windowHeight = h
            tryVerify(() => page.model.ready)
            return page
        }

        // The objects below one: its data (items, popups) and a control's content item.
        function below(item) {
            const list = []
            const data = item.data !== undefined ? item.data : (item.children || [])
            for (let i = 0; i < data.length; ++i)
                list.push(data[i])
            if (item.contentItem && list.indexOf(item.contentItem) < 0)
                list.push(item.contentItem)
            return list
        }

        // Every visible text under an item, depth first.
        function texts(item) {
            let found = []
            if (!item || item.visible === false)
                return found
            if (typeof item.text === "string" && item.text !== "")
                found.push(item.text)
            if (typeof item.placeholderText === "string" && item.placeholderText !== "")
                found.push(item.placeholderText)
            const children = below(item)
            for (let i = 0; i < children.length; ++i)
                found = found.concat(texts(children[i]))
            return found
        }

        function shows(item, text) {
            return texts(item).indexOf(text) >= 0
        }

        function find(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            const children = below(item)
            for (let i = 0; i < children.length; ++i) {
                const found = find(children[i], name)
                if (found)
                    return found
            }
            return null
        }

        function test_layoutRule_data() {
            return [[1280, 720, true], [1100, 1000, true], [699, 2000, true], [1250, 1000, false], [1100, 1200, false],
                    [1600, 1200, false], [1199, 1149, true], [1200, 900, false]].map(
                        c => ({ tag: c[0] + " x " + c[1], width: c[0], height: c[1], compact: c[2] }))
        }

        // Phones, tablets and short windows get the compact page.
        function test_layoutRule(data) {
            const page = openPage(sampleScope, 1600, 1200)
            page.windowWidth = data.width
            page.windowHeight = data.height
            compare(page.model.compact, data.compact)
        }

        // The side panel from a body of 980 px (the page's margins are 12 px).
        function test_sidePanelFromABodyOf980() {
            const page = openPage(sampleScope, 1004, 1200)
            tryVerify(() => page.model.sidePanel)
            verify(find(page, "sideDetailPanel").visible)
            root.width = 1003
            tryVerify(() => !page.model.sidePanel)
            verify(!find(page, "sideDetailPanel").visible)
            root.width = 1600
        }

        function test_wideTicketsWorkspaceWithSidePanel() {
            const page = openPage(sampleScope, 1600, 1200)
            tryVerify(() => page.model.sidePanel)
            verify(shows(page, "Espace Tickets"))
            verify(shows(page, "A encaisser: 77.90 EUR"))
            verify(shows(page, "Tickets (6)"))
            verify(shows(page, "Encaisse reel"))
            verify(shows(page, "166.60 EUR"))
            verify(shows(page, "\uD83D\uDD0D Rechercher en caisse: table, client, article..."))
            verify(shows(page, "Exporter la vue"))
            verify(shows(page, "Montant min"))
            verify(shows(page, "7 jours"))
            tryVerify(() => shows(page, "Aujourd hui"))
            verify(shows(page, "Total : 45.60 EUR"))
            const panel = find(page, "sideDetailPanel")
            verify(panel.visible)
            verify(shows(panel, "Audit ticket"))
            verify(shows(panel, "Apercu Caisse"))
            verify(shows(panel, "Imprimer Apercu Caisse"))
            verify(shows(panel, "Non regle"))
            // Statuses take their colours from the theme's accents: a settled session in green.
            tryVerify(() => pillTone(page, "Regle") !== null)
            compare(String(pillTone(page, "Regle")), String(Qt.color("#1F7A4D")))
        }

        // The tone of the first shown pill with this text, or null.
        function pillTone(item, text) {
            if (!item || item.visible === false)
                return null
            if (item.tone !== undefined && item.text === text)
                return item.tone
            const children = below(item)
            for (let i = 0; i < children.length; ++i) {
                const tone = pillTone(children[i], text)
                if (tone !== null)
                    return tone
            }
            return null
        }

        function test_compactPageOpensTheDetailSheet() {
            const page = openPage(sampleScope, 1280, 720)
            verify(page.model.compact)
            verify(shows(page, "Encaisser"))
            verify(shows(page, "Filtres"))
            verify(!find(page, "summaryHeader").visible)
            // What a card's "Apercu" asks for, whatever the width.
            page.model.detailSheetRequested("table_4b")
            const sheet = find(page, "ticketDetailSheet")
            tryVerify(() => sheet.opened)
            verify(shows(sheet.contentItem, "Informations detaillees"))
            verify(shows(sheet.contentItem, "Actions caisse"))
            verify(shows(sheet.contentItem, "Historique d'impression - 1 echec(s)"))
            sheet.close()
        }

        // The side panel at 1280 x 720 is taller than the window: its body scrolls while its
        // header and its buttons ("Dupliquer" under "Actions caisse") stay in place.
        function test_sidePanelScrollsAt1280() {
            const page = openPage(sampleScope, 1280, 720)
            const panel = find(page, "sideDetailPanel")
            tryVerify(() => panel.visible)
            const card = find(panel, "cashActionsCard")
            if (!card.expanded)
                find(card, "expandableHeader").clicked()
            tryVerify(() => card.expanded)
            const frame = find(panel, "detailFrame")
            const body = frame.bodyView
            tryVerify(() => body.contentHeight > body.height + 100)
            verify(shows(panel, "Chronologie"))
            const duplicate = find(card, "control_duplicate")
            const title = find(panel, "detailTitle")
            verify(duplicate !== null && duplicate.visible)
            verify(testEvents.settle(panel))
            compare(Rows.offScreen(duplicate, root), "")
            compare(Rows.offScreen(title, root), "")
            const before = [title.mapToItem(root, 0, 0).y, duplicate.mapToItem(root, 0, 0).y]
            mouseWheel(body, body.width / 2, body.height / 2, 0, -1200)
            tryVerify(() => body.contentY > 0, 3000, "the body scrolls")
            compare([title.mapToItem(root, 0, 0).y, duplicate.mapToItem(root, 0, 0).y], before)
            compare(Rows.offScreen(duplicate, root), "")
        }

        // The figures follow the tickets' filters: the cash workspace says which.
        function test_cashWorkspaceSaysItsFilters() {
            const page = openPage(sampleScope, 1280, 720)
            page.model.setWorkspace(0)
            tryVerify(() => shows(page, "Vue : Tous - Toute periode - Tous services"))
            page.model.setWorkspace(1)
        }

        function test_cashWorkspace() {
            const page = openPage(sampleScope, 1600, 1200)
            page.model.setWorkspace(0)
            tryVerify(() => shows(page, "Encaissement prioritaire"))
            verify(shows(page, "Pilotage rapide de l'encaissement. Les tickets restent accessibles via le bouton Tickets."))
            verify(shows(page, "3 ticket(s) non regles a encaisser."))
            verify(shows(page, "Derniers tickets regles"))
            verify(shows(page, "Acceder aux tickets (6)"))
            verify(shows(page, "Ouvrir tiroir"))
            verify(shows(page, "Tickets: 6"))
            page.model.setWorkspace(1)
        }

        function test_filtersSheet() {
            const page = openPage(sampleScope, 1280, 720)
            const sheet = find(page, "filtersSheet")
            sheet.open()
            tryVerify(() => sheet.opened)
            verify(shows(sheet.contentItem, "Filtres caisse"))
            verify(shows(sheet.contentItem, "Affinez la liste sans surcharger l'ecran principal."))
            verify(shows(sheet.contentItem, "Periode et service"))
            verify(shows(sheet.contentItem, "Appliquer"))
            sheet.close()
        }

        function test_emptyState() {
            const page = openPage(emptyScope, 1600, 1200)
            tryVerify(() => shows(page, "Aucune session encaissee pour le moment."))
            verify(shows(page, "Tickets (0)"))
            page.model.setWorkspace(0)
            tryVerify(() => shows(page, "Aucun ticket a encaisser maintenant."))
            verify(shows(page, "Aucun ticket regle sur la vue active."))
            page.model.setWorkspace(1)
        }

        function test_layout_data() {
            const rows = []
            for (const width of [1280, 700])
                for (const screen of ["page", "filters", "detail", "discount"])
                    rows.push({ tag: screen + " " + width, screen: screen, width: width })
            return rows
        }

        // The page and its sheets in a window 720 high.
        function test_layout(data) {
            const page = openPage(sampleScope, data.width, 720)
            verify(testEvents.settle(page))
            let faults = []
            if (data.screen === "page") {
                faults = Rows.screenFaults(page, root)
            } else if (data.screen === "filters") {
                const sheet = find(page, "filtersSheet")
                sheet.open()
                tryVerify(() => sheet.opened)
                faults = Rows.popupFaults(sheet, root)
                sheet.close()
            } else {
                page.model.detailSheetRequested("table_4b")
                const sheet = find(page, "ticketDetailSheet")
                tryVerify(() => sheet.opened)
                verify(testEvents.settle(sheet.contentItem))
                if (data.screen === "detail") {
                    faults = Rows.popupFaults(sheet, root)
                } else {
                    const discount = find(sheet.contentItem, "discountSheet")
                    verify(discount, "the discount sheet")
                    find(sheet.contentItem, "detailSheetPanel").run(TicketKinds.OpenDiscount)
                    tryVerify(() => discount.opened)
                    verify(testEvents.settle(discount.contentItem))
                    faults = Rows.popupFaults(discount, root)
                    discount.close()
                }
                sheet.close()
            }
            root.width = 1600
            root.height = 1200
            compare(faults.join("\n"), "")
        }

        function test_errorViewTexts() {
            const view = createTemporaryQmlObject("import Orvanel.Workspace; OrdersPageErrorState { width: 600; height: 400 }", root)
            verify(shows(view, "Tickets indisponibles temporairement"))
            verify(shows(view, "Un parametre local a provoque un affichage incomplet. Reinitialisez les filtres de tickets pour reprendre."))
            verify(shows(view, "\u21BB Reinitialiser les tickets"))
        }
    }
}
