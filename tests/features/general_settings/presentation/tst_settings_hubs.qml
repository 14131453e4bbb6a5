import QtQuick
import QtQuick.Controls
import QtTest
import Orvanel.GeneralSettings
import "../../../support/qml/row_layout.js" as Rows

Item {
    id: root
    width: 1280
    height: 720

    Component { id: staffHub; SettingsPage { anchors.fill: parent; scope: staffScope } }
    Component { id: managerHub; SettingsPage { anchors.fill: parent; scope: managerScope } }
    Component { id: staffPointOfSale; PointOfSaleSettingsPage { anchors.fill: parent; scope: staffScope } }
    Component { id: managerPointOfSale; PointOfSaleSettingsPage { anchors.fill: parent; scope: managerScope } }

    TestCase {
        name: "SettingsHubs"
        when: windowShown

        function textsOf(item, found) {
            if (item.visible === false)
                return found
            if (item.text !== undefined)
                found.push(String(item.text))
            const children = item.children || []
            for (let i = 0; i < children.length; ++i)
                textsOf(children[i], found)
            return found
        }
        function count(texts, text) {
            return texts.filter(t => t === text).length
        }

        function test_staffSeesTheRefusalOnFourRowsAndNoStaffAccounts() {
            const page = createTemporaryObject(staffHub, root)
            const texts = textsOf(page, [])
            for (const title of ["Reglages", "Choisissez la page a configurer.", "Mon compte", "Version application",
                                 "Restaurant", "Reservations", "Point de vente", "Peripheriques et imprimantes"])
                compare(count(texts, title), 1, title)
            compare(count(texts, "Acces reserve aux administrateurs et managers."), 4)
            compare(count(texts, "Utilisateurs connectes"), 0)
        }

        function test_managerSeesSevenRowsWithTheirSubtitles() {
            const page = createTemporaryObject(managerHub, root)
            const texts = textsOf(page, [])
            compare(count(texts, "Utilisateurs connectes"), 1)
            compare(count(texts, "Acces reserve aux administrateurs et managers."), 0)
            compare(count(texts, "Catalogue, regles et rapports du point de vente."), 1)
            verify(findChild(page, "devicesAndPrintersTile"))
        }

        function test_pointOfSaleHubRefusesStaffAndListsEightTilesForManagers() {
            const refused = createTemporaryObject(staffPointOfSale, root)
            const refusedTexts = textsOf(refused, [])
            compare(count(refusedTexts, "Cette page est reservee aux administrateurs et managers."), 1)
            compare(count(refusedTexts, "Catalogue"), 0)

            const page = createTemporaryObject(managerPointOfSale, root)
            const texts = textsOf(page, [])
            compare(count(texts, "Reglages - Point de vente"), 1)
            for (const title of ["Catalogue", "Dico Notes manuelles", "Tickets", "Modes de paiement", "Clients",
                                 "Devis", "Regles", "Rapports"])
                compare(count(texts, title), 1, title)
        }

        function test_layout_data() {
            const rows = []
            for (const width of [1280, 700])
                for (const entry of [["staff hub", staffHub], ["manager hub", managerHub],
                                     ["staff point of sale", staffPointOfSale],
                                     ["manager point of sale", managerPointOfSale]])
                    rows.push({ tag: entry[0] + " " + width, component: entry[1], width: width })
            return rows
        }
        function test_layout(data) {
            const faults = Rows.pageFaults(this, data.component, root, data.width, page => page.visible)
            compare(faults, [])
        }
    }
}
