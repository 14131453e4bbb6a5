import QtQuick
import QtQuick.Controls
import QtTest
import Orvanel.Printing
import "../../../support/qml/row_layout.js" as Rows

Item {
    id: root
    width: 1280
    height: 720

    Component { id: devicesComponent; DevicesAndPrintersPage { anchors.fill: parent; scope: managerScope } }
    Component { id: staffDevicesComponent; DevicesAndPrintersPage { anchors.fill: parent; scope: staffScope } }
    Component {
        id: roleComponent
        PrinterRoleSettingsPage {
            anchors.fill: parent
            scope: managerScope
            role: "caisse"
            pageTitle: "Imprimante Caisse"
            pageSubtitle: "Configuration de imprimante caisse."
        }
    }
    Component {
        id: layoutComponent
        PrinterTicketLayoutPage {
            anchors.fill: parent
            scope: managerScope
            pageTitle: "Mise en page - Ticket Bar"
            pageSubtitle: "Reglez la taille des sections imprimees pour le bar."
        }
    }
    Component { id: queueComponent; PrinterQueuePage { anchors.fill: parent; scope: managerScope } }
    Component {
        id: sheetComponent
        DiscoveredPrintersSheet {
            devices: [{ "ip": "192.168.1.5", "port": 9100, "prefix": "192.168.1" },
                      { "ip": "192.168.1.40", "port": 9100, "prefix": "192.168.1" }]
        }
    }

    TestCase {
        name: "PrinterPages"
        when: windowShown

        // The layout check over the printer pages, wide and narrow.
        function test_layout_data() {
            const rows = []
            for (const width of [1280, 700])
                for (const [name, component] of [["devices", devicesComponent], ["role", roleComponent],
                                                 ["layout", layoutComponent], ["queue", queueComponent]])
                    rows.push({ tag: name + " " + width, width: width, component: component })
            return rows
        }

        function test_layout(data) {
            compare(Rows.pageFaults(this, data.component, root, data.width).join("\n"), "")
        }

        function shown(item) {
            for (let at = item; at; at = at.parent) {
                if (at.visible === false)
                    return false
            }
            return true
        }

        function findItem(item, accept) {
            if (!item || item.visible === false)
                return null
            if (accept(item))
                return item
            const children = item.children !== undefined ? item.children : []
            for (let i = 0; i < children.length; ++i) {
                const found = findItem(children[i], accept)
                if (found)
                    return found
            }
            for (const part of ["header", "footer", "contentItem"]) {
                if (item[part] !== undefined && item[part] !== null && item[part].parent !== item) {
                    const inPart = findItem(item[part], accept)
                    if (inPart)
                        return inPart
                }
            }
            return null
        }

        function findText(item, text) {
            return findItem(item, it => (it.text !== undefined && String(it.text) === text)
                                        || (it.title !== undefined && String(it.title) === text)
                                        || (it.label !== undefined && String(it.label) === text))
        }

        function expectTexts(rootItem, texts) {
            for (const text of texts)
                tryVerify(() => findText(rootItem, text) !== null, 20000, text)
        }

        function findObject(item, name) {
            return findItem(item, it => it.objectName === name)
        }

        function test_devicesPage() {
            const page = createTemporaryObject(devicesComponent, root)
            expectTexts(page, ["Reglages - Peripheriques et imprimantes", "Imprimantes",
                               "Choisissez le role de l'imprimante a configurer.",
                               "Imprimante Caisse", "192.168.1.50:9100 - 80 mm - Buzzer x2",
                               "Imprimante Bar", "Desactivee - 192.168.1.60:9100 - 58 mm - Comptoir",
                               "Imprimante Cuisine", "Bons cuisine et impressions de preparation.",
                               "Peripheriques attaches", "Mise en page des tickets", "File d'impression",
                               "Suivi des impressions", "Consultez la file locale et relancez les tickets si besoin."])
            verify(findText(page, "Actif - RJ11 pin 2 - 2 impulsion(s)") === null, "the buzzer card starts closed")
        }

        function test_devicesPageDeniedToStaff() {
            const page = createTemporaryObject(staffDevicesComponent, root)
            expectTexts(page, ["Reglages - Peripheriques et imprimantes", "Accès limité",
                               "Cette page est reservee aux administrateurs et managers."])
            verify(findText(page, "Imprimante Caisse") === null)
        }

        function test_rolePageNetworkThenEmbedded() {
            const page = createTemporaryObject(roleComponent, root)
            expectTexts(page, ["Imprimante Caisse", "Configuration de imprimante caisse.",
                               "\uD83D\uDCF6  Reseau local", "Recherche automatique LAN",
                               "Recherche imprimante integree de cet appareil", "Nom personnalise",
                               "Largeur papier", "Adresse IP", "Port",
                               "Configuration actuelle : 192.168.1.50:9100 - 80 mm - Buzzer x2",
                               "Tester la connexion", "Imprimer un test", "Enregistrer", "Desactiver",
                               "Peripheriques attaches - Buzzer RJ11",
                               "Actif - RJ11 pin 2, 2 impulsion(s), 120 ms, pause 120 ms",
                               "Repetitions", "Broche RJ11 buzzer", "Tester buzzer", "Duree impulsion : 120 ms",
                               "Le buzzer est declenche uniquement apres une impression confirmee."])
            tryCompare(findObject(page, "ipField"), "text", "192.168.1.50")
            compare(findObject(page, "portField").text, "9100")

            mouseClick(findObject(page, "embeddedSegment"))
            expectTexts(page, ["Tester l'hote",
                               "Le mode integre detecte l'imprimante embarquee du terminal Android et applique la largeur papier aux tickets. Si l'impression directe n'est pas encore cablee pour ce terminal, la detection et la configuration restent memorisees."])
            verify(!shown(findObject(page, "ipField")) || findObject(page, "ipField") === null)
            verify(!findObject(page, "lanScanEntry").enabled)
        }

        function previewOf(page) {
            const column = findObject(page, "previewLines")
            const lines = []
            for (let i = 0; i < column.children.length; ++i) {
                if (column.children[i].text !== undefined)
                    lines.push(column.children[i].text)
            }
            return lines
        }

        function test_layoutPagePaperWidths() {
            const bar = createTemporaryObject(layoutComponent, root, { role: "bar" })
            expectTexts(bar, ["Mise en page - Ticket Bar", "Compact", "Standard", "Tres lisible", "En-tete principal",
                              "Pied date / heure", "Apercu", "Reinitialiser", "Enregistrer"])
            tryCompare(findObject(bar, "ticketPreview"), "width", 260)
            tryVerify(() => previewOf(bar).length === 18)
            const lines = previewOf(bar)
            compare(lines[0], "Ticket Bar")
            compare(lines[1], "COMMANDE BAR")
            compare(lines[17], "12:30")

            const caisse = createTemporaryObject(layoutComponent, root, { role: "caisse" })
            tryCompare(findObject(caisse, "ticketPreview"), "width", 360)
            tryVerify(() => previewOf(caisse).length === 18)
            compare(previewOf(caisse)[1], "NOTE")
        }

        function test_queuePageOneJobPerSection() {
            const page = createTemporaryObject(queueComponent, root)
            expectTexts(page, ["File d'impression", "Suivi des impressions", "En attente : 1", "Echecs : 1",
                               "Envoyes : 1", "Reessayer la file", "Vider les envoyes", "En attente (1)",
                               "Echecs (1)", "Envoyes (1)", "Ticket Bar", "Statut : En attente", "Bon cuisine",
                               "Table 4 - Echecs", "Connexion refusee par l'imprimante", "Ticket Caisse",
                               "Table 7 - Envoyes", "Reessayer", "Supprimer"])
            tryVerify(() => findItem(page, it => it.text !== undefined
                                             && String(it.text) === "<b>Cree</b> : 14/03/2026 11:57:00") !== null)
            tryVerify(() => findItem(page, it => it.text !== undefined
                                             && String(it.text) === "<b>Claim</b> : Appareil a1b2c3") !== null)
            verify(findText(page, "Aucun ticket") === null)
            verify(findObject(page, "retryAllButton").enabled)
            verify(findObject(page, "clearSentButton").enabled)
        }

        function test_discoveredPrintersSheet() {
            const sheet = createTemporaryObject(sheetComponent, root)
            let answer = null
            sheet.answered.connect(index => answer = index)
            sheet.open()
            tryVerify(() => sheet.opened)
            expectTexts(sheet.contentItem, ["Imprimantes LAN détectées",
                                            "2 périphérique(s) trouvé(s). Choisissez une imprimante pour remplir automatiquement IP et port.",
                                            "192.168.1.5:9100", "192.168.1.40:9100", "Réseau 192.168.1.x"])
            mouseClick(findText(sheet.contentItem, "192.168.1.40:9100"))
            tryCompare(sheet, "opened", false)
            compare(answer, 1)
        }
    }
}
