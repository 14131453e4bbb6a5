import QtQuick
import QtQuick.Controls
import QtTest
import Orvanel.GeneralSettings
import Orvanel.Restaurant
import "../../../support/qml/row_layout.js" as Rows

Item {
    id: root
    width: 1280
    height: 720

    Component { id: staffHub; SettingsPage { anchors.fill: parent; scope: staffScope } }
    Component { id: managerHub; SettingsPage { anchors.fill: parent; scope: managerScope } }
    Component { id: staffPointOfSale; PointOfSaleSettingsPage { anchors.fill: parent; scope: staffScope } }
    Component { id: managerPointOfSale; PointOfSaleSettingsPage { anchors.fill: parent; scope: managerScope } }

    Component { id: rulesHub; PointOfSaleRulesPage { anchors.fill: parent; scope: managerScope } }
    Component { id: orderRulesHub; PointOfSaleOrderRulesPage { anchors.fill: parent; scope: managerScope } }
    Component { id: catalogRulesHub; PointOfSaleCatalogRulesPage { anchors.fill: parent; scope: managerScope } }
    Component { id: salleRules; PointOfSaleSalleRulesPage { anchors.fill: parent; scope: managerScope } }
    Component { id: takeawayRules; PointOfSaleTakeawayRulesPage { anchors.fill: parent; scope: managerScope } }
    Component { id: cashRules; PointOfSaleCashRulesPage { anchors.fill: parent; scope: managerScope } }
    Component { id: staffRestaurant; RestaurantSettingsPage { anchors.fill: parent; scope: staffScope } }
    Component { id: staffCashRegister; CashRegisterSettingsPage { anchors.fill: parent; scope: staffScope } }
    Component { id: managerCashRegister; CashRegisterSettingsPage { anchors.fill: parent; scope: managerScope } }
    Component { id: managerRestaurant; RestaurantSettingsPage { anchors.fill: parent; scope: managerScope } }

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

        function test_rulePagesShowTheirCountersAndTheStoredRule() {
            const salle = createTemporaryObject(salleRules, root)
            tryVerify(() => count(textsOf(salle, []), "Cloture vers caisse automatique") === 1, 20000)
            let texts = textsOf(salle, [])
            for (const expected of ["Regles - Prise de commande - Salle", "1 table(s) actuellement ouvertes.",
                                    "1 table(s) deplacees vers Caisse.", "1 ligne(s) encore a envoyer.",
                                    "Active: le comportement actuel est conserve apres paiement complet."])
                compare(count(texts, expected), 1, expected)
            verify(findChild(salle, "autoCloseSwitch").checked)

            const cash = createTemporaryObject(cashRules, root)
            texts = textsOf(cash, [])
            compare(count(texts, "12.50 EUR de sessions cloturees."), 1)
            compare(count(texts, "1 table(s) visibles dans Caisse."), 1)

            const catalogHub = createTemporaryObject(catalogRulesHub, root)
            texts = textsOf(catalogHub, [])
            for (const title of ["Tarification", "Heritage", "Constituants et supplements", "Vente a la piece"])
                compare(count(texts, title), 1, title)
        }

        function test_restaurantPageEditsADayAndPreviewsOnlyWebLogos() {
            const refused = createTemporaryObject(staffRestaurant, root)
            compare(count(textsOf(refused, []), "Cette page est reservee aux administrateurs et managers."), 1)
            compare(count(textsOf(refused, []), "Identite commerciale"), 0)

            const page = createTemporaryObject(managerRestaurant, root)
            tryVerify(() => findChild(page, "day2") !== null, 20000)
            let texts = textsOf(page, [])
            for (const expected of ["Reglages - Restaurant", "Identite commerciale", "Adresse", "Horaires ouverture",
                                    "Facturation", "Paiement et mentions", "Informations operationnelles utiles",
                                    "Lundi", "Dimanche", "Ferme", "12:00-14:00 - 19:00-21:30", "Enregistrer"])
                verify(count(texts, expected) >= 1, expected)

            findChild(page, "day2").clicked()
            const dialog = findChild(page, "openingHoursDialog")
            tryVerify(() => dialog.opened)
            compare(dialog.title, "Mardi")
            compare(Rows.popupFaults(dialog, root), [])
            dialog.close()
            tryVerify(() => !dialog.visible)
            root.width = 700
            findChild(page, "day2").clicked()
            tryVerify(() => dialog.opened)
            const narrowFaults = Rows.popupFaults(dialog, root)
            root.width = 1280
            compare(narrowFaults, [])
            findChild(dialog.contentItem, "openSwitch").toggle()
            findChild(dialog.contentItem, "openSwitch").toggled()
            findChild(dialog.footer, "saveHoursButton").clicked()
            tryVerify(() => !dialog.visible)
            tryVerify(() => count(textsOf(findChild(page, "day2"), []), "Ferme") === 1)

            const logo = findChild(page, "logoUrlFieldInput")
            logo.text = "file:///etc/hostname"
            logo.textEdited()
            tryVerify(() => findChild(page, "logoUnavailable").visible)
            compare(findChild(page, "logoUnavailable").text, "Apercu indisponible. Verifiez que le lien est public.")
            logo.text = "   "
            logo.textEdited()
            tryVerify(() => !findChild(page, "logoPreviewFrame").visible)
        }

        function test_cashRegisterPageLocksDiscountsForManagersAndAddsMethods() {
            const refused = createTemporaryObject(staffCashRegister, root)
            compare(count(textsOf(refused, []), "Cette page est reservee aux administrateurs et managers."), 1)
            compare(count(textsOf(refused, []), "Remises"), 0)

            const page = createTemporaryObject(managerCashRegister, root)
            tryVerify(() => findChild(page, "newMethodField") !== null && findChild(page, "newMethodField").visible, 20000)
            const texts = textsOf(page, [])
            for (const expected of ["Reglages - Modes de paiement", "Modes de paiement", "Remises", "Reserve aux administrateurs.",
                                    "Configuration verrouillee", "Tiroir caisse (TCP/IP Kick Drawer)",
                                    "Enregistrer les modes de paiement"])
                verify(count(texts, expected) >= 1, expected)
            verify(!findChild(page, "discountsSwitch").enabled)
            // The title bar keeps the height of its rows beside its save action.
            verify(page.header.height >= page.header.contentItem.childrenRect.height, page.header.height)
            verify(!findChild(page, "drawerIpField").visible)

            findChild(page, "newMethodField").text = " Ticket Restaurant "
            findChild(page, "addMethodButton").clicked()
            tryVerify(() => count(textsOf(page, []), "Mode personnalise (ticket_restaurant)") === 1)
            compare(findChild(page, "newMethodField").text, "")

            findChild(page, "drawerSwitch").toggle()
            findChild(page, "drawerSwitch").toggled()
            tryVerify(() => findChild(page, "drawerIpField").visible)
            compare(findChild(page, "drawerPortFieldInput").text, "9100")
        }

        function test_layout_data() {
            const rows = []
            for (const width of [1280, 700])
                for (const entry of [["staff hub", staffHub], ["manager hub", managerHub],
                                     ["staff point of sale", staffPointOfSale],
                                     ["manager point of sale", managerPointOfSale], ["rules", rulesHub],
                                     ["order rules", orderRulesHub], ["catalog rules", catalogRulesHub],
                                     ["salle rules", salleRules], ["takeaway rules", takeawayRules],
                                     ["cash rules", cashRules], ["staff restaurant", staffRestaurant],
                                     ["manager restaurant", managerRestaurant],
                                     ["staff cash register", staffCashRegister],
                                     ["manager cash register", managerCashRegister]])
                    rows.push({ tag: entry[0] + " " + width, component: entry[1], width: width })
            return rows
        }
        function test_layout(data) {
            const faults = Rows.pageFaults(this, data.component, root, data.width, page => page.visible)
            compare(faults, [])
        }
    }
}
