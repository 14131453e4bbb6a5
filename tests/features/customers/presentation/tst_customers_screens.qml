import QtQuick
import QtQuick.Controls
import QtTest
import Orvanel.Customers
import "../../../support/qml/row_layout.js" as Rows

Item {
    id: root
    width: 900
    height: 900

    Component { id: draftComponent; QuoteDraftDialog { model: draftModel } }
    Component { id: exportComponent; QuoteExportSheet { model: exportModel } }
    Component { id: customersComponent; CustomerAccountsPage { scope: managerScope; width: root.width; height: root.height } }
    Component {
        id: detailComponent
        CustomerAccountDetailPage { scope: managerScope; customerId: "k1"; width: root.width; height: root.height }
    }
    Component { id: pageComponent; QuotesPage { scope: managerScope; width: root.width; height: root.height } }
    Component {
        id: correctionComponent
        CustomerCreditCorrectionDialog {
            property var submitted: []
            correction: ({ current: "Montant actuel : 53.00 EUR", amount: "53.00" })
            submit: (amountText, reason) => { submitted.push([amountText, reason]); return amountText.indexOf("-") < 0 }
        }
    }

    TestCase {
        name: "CustomersScreens"
        when: windowShown

        // A QML warning while a dialog loads or runs fails the test.
        function init() { failOnWarning(/\.qml:\d+/) }

        function children(item) {
            const list = []
            const add = items => { if (items) for (let i = 0; i < items.length; ++i) list.push(items[i]) }
            add(item.children)
            add(item.contentData)
            if (item.contentItem && item.contentItem.parent !== item)
                list.push(item.contentItem)
            if (item.footer)
                list.push(item.footer)
            return list
        }
        function findByName(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            for (const child of children(item)) {
                const found = findByName(child, name)
                if (found)
                    return found
            }
            return null
        }
        function findText(item, text) {
            if (!item)
                return null
            if (item.text !== undefined && String(item.text).indexOf(text) >= 0 && item.visible)
                return item
            for (const child of children(item)) {
                const found = findText(child, text)
                if (found)
                    return found
            }
            return null
        }

        function test_theDraftDialogShowsItsFieldsPrefilled() {
            const dialog = createTemporaryObject(draftComponent, root)
            dialog.open()
            tryVerify(() => dialog.opened)
            compare(dialog.title, "Creer un devis")
            for (const text of ["Choisir client", "Nouveau", "Date de l'evenement", "Non renseignee", "Validite",
                                "Annuler", "Creer"])
                verify(findText(dialog, text) !== null, text)
            verify(findText(dialog, "Mme Dupont") !== null)
            verify(findText(dialog, "Mariage") !== null)
            verify(findText(dialog, "Devis valable 30 jours. Prix TTC.") !== null)
            // Filled fields still say what they hold.
            for (const label of ["Nom du client", "Evenement / libelle", "Conditions", "Telephone", "Acompte demande"])
                verify(findText(dialog, label) !== null, label)
            draftModel.customer.chooseCustomer("k1")
            tryVerify(() => findText(dialog, "Client lie : Mme Dupont") !== null)
            dialog.close()
        }

        function test_thePickerListsAndFiltersTheCustomers() {
            const dialog = createTemporaryObject(draftComponent, root)
            dialog.open()
            const picker = findByName(dialog, "quoteCustomerPicker")
            verify(picker !== null)
            picker.open()
            tryVerify(() => picker.opened)
            tryVerify(() => findText(picker, "Societe Alpha") !== null)
            verify(findText(picker, "0612344521") !== null)
            verify(findText(picker, "Aucun client trouve.") === null)
            keyClick(Qt.Key_Z); keyClick(Qt.Key_Z); keyClick(Qt.Key_Z)
            tryVerify(() => findText(picker, "Aucun client trouve.") !== null)
            picker.close()
            dialog.close()
        }

        function test_theExportSheetWithoutEmailDisablesTheMail() {
            const sheet = createTemporaryObject(exportComponent, root)
            sheet.open()
            tryVerify(() => sheet.opened)
            verify(findText(sheet, "Exporter DEV-20250131-4521-0012") !== null)
            verify(findText(sheet, "Enregistrer / partager le PDF").enabled)
            verify(!findText(sheet, "Envoyer par mail").enabled)
            verify(findText(sheet, "Envoyer par WhatsApp").enabled)
            verify(findText(sheet, "Envoyer par SMS").enabled)
        }

        function test_theQuotesPageListsTheQuotesWithTheirChipsAndMenu() {
            const page = createTemporaryObject(pageComponent, root)
            tryVerify(() => findText(page, "DEV-20250131-4521-0013") !== null)
            verify(findText(page, "Devis") !== null)
            verify(findText(page, "1 reprise(s)") !== null)
            verify(findText(page, "Duplique") !== null)
            verify(findText(page, "Transforme en commande") !== null)
            verify(findText(page, "Mme Dupont - 1234.50 EUR") !== null)
            const menu = findByName(page, "quoteMenu")
            menu.popup()
            tryVerify(() => menu.opened)
            for (const text of ["Exporter PDF", "Dupliquer", "Rouvrir emporter", "Rouvrir en salle", "Historique",
                                "Marquer accepte", "Marquer refuse", "Marquer expire", "Supprimer"])
                verify(findText(menu, text) !== null, text)
            // Each entry draws its label, each divider its line.
            for (let i = 0; i < menu.count; ++i) {
                const item = menu.itemAt(i)
                verify(item.contentItem !== null && item.contentItem.visible, "entry " + i)
                if (item.text !== "")
                    verify(findText(item.contentItem, item.text) !== null, item.text)
            }
            menu.close()
        }
    
        function test_theCustomerListShowsBalancesAndFilters() {
            const page = createTemporaryObject(customersComponent, root)
            tryVerify(() => findText(page, "Du 12.50 EUR") !== null)
            // An amount owed: red text on a chip bordered with the same red, lighter.
            verify(Qt.colorEqual(findText(page, "Du 12.50 EUR").color, "#D32F2F"))
            verify(Qt.colorEqual(findText(page, "Du 12.50 EUR").background.border.color, Qt.rgba(0xD3 / 255, 0x2F / 255, 0x2F / 255, 0.35)))
            for (const text of ["Clients", "Rechercher un client", "Actifs", "Desactives", "Tous", "Mme Dupont",
                                "Societe Alpha", "Ajouter client"])
                verify(findText(page, text) !== null, text)
            verify(findText(page, "Ancien client") === null)
            findText(page, "Tous").clicked()
            tryVerify(() => findText(page, "Ancien client") !== null)
            verify(findText(page, "Particulier - Desactive - 0612344521") !== null)
            findText(page, "Desactives").clicked()
            tryVerify(() => findText(page, "Mme Dupont") === null)
        }

        function test_theDetailPageShowsTheAccountItsTabsAndATicket() {
            const page = createTemporaryObject(detailComponent, root)
            tryVerify(() => findText(page, "Situation du compte") !== null)
            for (const text of ["Mme Dupont", "Debit", "Credit", "Solde restant du", "Encaisser", "Envoyer releve",
                                "Imprimer releve", "Situation", "Sur compte", "Regles", "Reglements", "Journal",
                                "Particulier", "Modifier", "Desactiver"])
                verify(findText(page, text) !== null, text)
            compare(findByName(page, "balanceText").text, "12.50 EUR")
            verify(!findByName(page, "inactiveBanner").visible)
            verify(findByName(page, "collectButton").enabled)

            const tabs = findByName(page, "detailTabs")
            tabs.currentIndex = 2
            tryVerify(() => findText(page, "Aucun ticket regle.") !== null)
            tabs.currentIndex = 1
            // Its order is listed on this device: the row and the dialog show it.
            const ticket = findText(page, "Reste 12.50 EUR - 2 ligne(s) - 50.00 EUR")
            verify(ticket !== null)
            mouseClick(ticket)
            tryVerify(() => findText(root.parent, "2 x Menu banquet 2") !== null)
            for (const text of ["Salle", "Ouvert", "Sur compte", "Total initial", "Total final", "Mis sur compte",
                                "Paiements", "Sur compte client : 12.50 EUR - Sur le compte", "Partager"])
                verify(findText(root.parent, text) !== null, text)
            const close = findText(root.parent, "Fermer")
            close.clicked()
            tryVerify(() => findText(root.parent, "2 x Menu banquet 2") === null)
        }
    
        function test_encaisserOpensTheCollectionSheet() {
            const page = createTemporaryObject(detailComponent, root)
            tryVerify(() => findByName(page, "balanceText") !== null && findByName(page, "balanceText").text === "12.50 EUR")
            findByName(page, "collectButton").clicked()
            const sheet = findByName(page, "collection").sheet
            tryVerify(() => sheet.opened)
            for (const text of ["Encaisser compte client", "Solde restant du", "Solder", "Clavier", "Montant libre",
                                "Fermer", "Annuler"])
                verify(findText(sheet.contentItem, text) !== null, text)
            compare(findText(sheet.contentItem, "12.50 EUR").text, "12.50 EUR")
            verify(findByName(sheet.contentItem, "settleTile").enabled)

            // "Solder" asks for the method, never the customer account.
            findByName(sheet.contentItem, "settleTile").clicked()
            const dialog = findByName(page, "collection").dialog
            tryVerify(() => dialog.opened)
            for (const text of ["Moyen de paiement", "Especes", "Carte bancaire", "Cheque", "Ticket restaurant",
                                "Virement", "Autre"])
                verify(findText(dialog.contentItem, text) !== null, text)
            verify(findText(dialog.contentItem, "Sur le compte") === null)
            dialog.close()
            tryVerify(() => !dialog.visible)
            verify(sheet.opened)
            findByName(sheet.contentItem, "closeTile").clicked()
            tryVerify(() => !sheet.visible)
        }

        // From the detail page: "Encaisser", "Clavier" 5,50, "Especes": the payment screens'
        // cash sheet, its grid and its confirmation.
        function reachCashReceived(page, collection) {
            if (!collection.sheet.opened)
                findByName(page, "collectButton").clicked()
            tryVerify(() => collection.sheet.opened)
            findByName(collection.sheet.contentItem, "keyboardTile").clicked()
            const dialog = collection.dialog
            tryVerify(() => dialog.opened && findByName(dialog.contentItem, "amountField") !== null)
            findByName(dialog.contentItem, "amountField").text = "5,50"
            findText(dialog.contentItem, "OK").clicked()
            tryVerify(() => dialog.opened && findText(dialog.contentItem, "Especes") !== null)
            findText(dialog.contentItem, "Especes").clicked()
            tryVerify(() => dialog.opened && findByName(dialog.contentItem, "sharedCashReceived") !== null)
            const shared = findByName(dialog.contentItem, "sharedCashReceived")
            tryVerify(() => shared.status === Loader.Ready)
            verify(findByName(shared.item, "denominationGrid") !== null, "the banknote and coin grid")
            verify(collection.sheet.opened, "the collection sheet stays behind")
            verify(testEvents.settle(dialog.contentItem))
            return shared.item
        }

        // "Clavier" inside the cash sheet sets what was received there; too little says so and
        // keeps the step; enough confirms with Return and goes on to the change.
        function test_theCashSheetKeyboardSetsTheAmountReceived() {
            const wide = root.width, high = root.height
            root.width = 1280
            root.height = 720
            const page = createTemporaryObject(detailComponent, root)
            tryVerify(() => findByName(page, "balanceText") !== null && findByName(page, "balanceText").text === "12.50 EUR")
            const collection = findByName(page, "collection")
            const cash = reachCashReceived(page, collection)
            const dialog = collection.dialog
            const confirm = findByName(cash, "confirmCash")
            compare(Rows.offScreen(confirm, root), "")
            const typeAmount = text => {
                findByName(cash, "cashKeyboardButton").clicked()
                const prompt = findByName(cash, "cashKeyboardDialog")
                tryVerify(() => prompt.opened)
                compare(prompt.title, "Montant recu en especes")
                findByName(prompt, "cashKeyboardField").text = text
                prompt.accept()
                tryVerify(() => !prompt.visible)
            }
            typeAmount("3")
            verify(dialog.opened, "the step goes on")
            compare(findByName(cash, "receivedLine").amount, 3)
            compare(confirm.text, "Montant insuffisant")
            verify(!confirm.enabled)
            verify(findText(cash, "Encore a saisir") !== null)
            typeAmount("abc")
            compare(findByName(cash, "receivedLine").amount, 3)
            typeAmount("10")
            tryCompare(confirm, "text", "Valider especes 10.00 EUR")
            verify(dialog.opened)
            tryVerify(() => cash.activeFocus)
            keyClick(Qt.Key_Return)
            tryVerify(() => dialog.opened && findByName(dialog.contentItem, "sharedCashChange") !== null)
            const change = findByName(dialog.contentItem, "sharedCashChange")
            tryVerify(() => change.status === Loader.Ready)
            verify(findText(change.item, "4.50 EUR") !== null, "the change of 10.00 for 5.50")
            dialog.close()
            collection.model.close()
            root.width = wide
            root.height = high
        }

        function test_theCorrectionNeedsAReasonAndANumber() {
            const dialog = createTemporaryObject(correctionComponent, root)
            dialog.open()
            tryVerify(() => dialog.opened)
            compare(dialog.title, "Corriger le reglement")
            verify(findText(dialog, "Montant actuel : 53.00 EUR") !== null)
            const save = findByName(dialog.footer, "saveCorrection")
            verify(!save.enabled)
            const reason = findByName(dialog, "correctionReason")
            tryVerify(() => reason.activeFocus)
            keyClick(Qt.Key_E)
            verify(save.enabled)
            findByName(dialog, "correctionAmount").text = "-3"
            save.clicked()
            verify(dialog.opened)
            findByName(dialog, "correctionAmount").text = "53,80"
            save.clicked()
            tryVerify(() => !dialog.visible)
            compare(dialog.submitted[1], ["53,80", "e"])
        }
    
        function test_layout_data() {
            const rows = []
            for (const width of [1280, 700])
                for (const screen of ["accounts", "detail", "confirm", "ticket", "collection", "method", "amount",
                                      "cashReceived", "cashChange", "suspicious", "receipt", "correction", "quotes",
                                      "quoteMenu", "quoteDetails", "quoteDelete", "draft", "picker", "datePicker",
                                      "export"])
                    rows.push({ tag: screen + " " + width, screen: screen, width: width })
            return rows
        }

        // Each page, sheet and dialog in a window 720 high: nothing outside it, cut or overlapping.
        function test_layout(data) {
            const wide = root.width, high = root.height
            root.width = data.width
            root.height = 720
            const faults = screenFaults(data.screen)
            root.width = wide
            root.height = high
            compare(faults.join("\n"), "")
        }

        function popupOf(popup) {
            if (!popup.opened)
                popup.open()
            tryVerify(() => popup.opened)
            verify(testEvents.settle(popup.contentItem))
            const faults = Rows.popupFaults(popup, root)
            popup.close()
            tryVerify(() => !popup.visible)
            return faults
        }

        function screenFaults(screen) {
            if (screen === "accounts" || screen === "quotes") {
                const page = createTemporaryObject(screen === "accounts" ? customersComponent : pageComponent, root)
                tryVerify(() => findText(page, screen === "accounts" ? "Du 12.50 EUR" : "DEV-20250131-4521-0013") !== null)
                verify(testEvents.settle(page))
                if (screen === "quotes")
                    return Rows.screenFaults(page, root)
                // Every account listed, the inactive one too.
                findText(page, "Tous").clicked()
                tryVerify(() => findText(page, "Ancien client") !== null)
                verify(testEvents.settle(page))
                return Rows.screenFaults(page, root)
            }
            if (["quoteMenu", "quoteDetails", "quoteDelete"].indexOf(screen) >= 0) {
                const page = createTemporaryObject(pageComponent, root)
                tryVerify(() => findText(page, "DEV-20250131-4521-0013") !== null)
                const menu = findByName(page, "quoteMenu")
                menu.quoteId = "q1"
                if (screen === "quoteMenu") {
                    menu.popup(0, 0)
                    return popupOf(menu)
                }
                for (let i = 0; i < menu.count; ++i) {
                    const item = menu.itemAt(i)
                    if (item.text === (screen === "quoteDetails" ? "Historique" : "Supprimer"))
                        item.triggered()
                }
                return popupOf(findByName(page, screen === "quoteDetails" ? "quoteDetailsDialog" : "quoteDeleteDialog"))
            }
            if (screen === "draft" || screen === "picker" || screen === "datePicker") {
                const dialog = createTemporaryObject(draftComponent, root)
                if (screen === "draft")
                    return popupOf(dialog)
                dialog.open()
                tryVerify(() => dialog.opened)
                const shown = findByName(dialog, screen === "picker" ? "quoteCustomerPicker" : "eventDatePicker")
                if (screen === "picker") {
                    shown.open()
                    tryVerify(() => shown.opened)
                    // The customers are listed, not only the search field: 520 x 440 of content.
                    tryVerify(() => findText(shown.contentItem, "Mme Dupont") !== null)
                    verify(shown.contentItem.width >= 500 && shown.contentItem.height >= 400,
                           "picker content " + shown.contentItem.width + " x " + shown.contentItem.height)
                }
                const faults = popupOf(shown)
                dialog.close()
                return faults
            }
            if (screen === "export")
                return popupOf(createTemporaryObject(exportComponent, root))
            if (screen === "correction")
                return popupOf(createTemporaryObject(correctionComponent, root))

            const page = createTemporaryObject(detailComponent, root)
            tryVerify(() => findByName(page, "balanceText") !== null && findByName(page, "balanceText").text === "12.50 EUR")
            verify(testEvents.settle(page))
            if (screen === "detail") {
                // The tab of the ticket rows, the longest of the five.
                findByName(page, "detailTabs").currentIndex = 1
                verify(testEvents.settle(page))
                return Rows.screenFaults(page, root)
            }
            if (screen === "confirm") {
                const confirm = findByName(page, "customerConfirmDialog")
                confirm.ask(false)
                verify(findText(confirm, "Mme Dupont ne sera plus propose dans les nouveaux comptes.") !== null)
                return popupOf(confirm)
            }
            if (screen === "ticket") {
                const ticket = page.openTicket("ticket_t4_p1")
                verify(findText(ticket, "Total final") !== null, "the order's amounts are shown")
                const faults = popupOf(ticket)
                // The dialog's own text when the order is not listed here.
                const fallback = page.openTicket("")
                fallback.details = { title: "Table 4", text: "Le ticket existe dans le journal du compte client, mais le detail de commande n est pas encore charge sur cet appareil." }
                return faults.concat(popupOf(fallback))
            }
            const collection = findByName(page, "collection")
            findByName(page, "collectButton").clicked()
            tryVerify(() => collection.sheet.opened)
            verify(testEvents.settle(collection.sheet.contentItem))
            let faults = []
            if (screen === "collection")
                faults = Rows.popupFaults(collection.sheet, root)
            else if (screen === "method" || screen === "amount") {
                findByName(collection.sheet.contentItem, screen === "method" ? "settleTile" : "keyboardTile").clicked()
                faults = popupOf(collection.dialog)
            } else if (screen === "receipt") {
                collection.model.close()
                // Offered by the sheet's receipt part once a credit is stored.
                collection.model.receipt.requested("12.50 EUR credites.")
                tryVerify(() => collection.receipt.opened)
                compare(collection.receipt.amountLine, "12.50 EUR credites.")
                faults = popupOf(collection.receipt)
            } else if (screen === "cashReceived") {
                // As a user reaches it: "Clavier" 5,50 then "Especes", the sheet open behind.
                reachCashReceived(page, collection)
                const confirm = findByName(collection.dialog.contentItem, "confirmCash")
                compare(confirm.text, "Valider especes 5.50 EUR")
                faults = Rows.popupFaults(collection.dialog, root)
                const hidden = Rows.offScreen(confirm, root)
                if (hidden !== "")
                    faults.push(hidden)
                collection.dialog.close()
                tryVerify(() => !collection.dialog.visible)
            } else {
                collection.model.close()
                const samples = {
                    cashChange: { change: 15, received: 50, amount: 35 },
                    suspicious: { text: "Montant saisi : 1250.00 EUR\nSolde restant du : 1250.00 EUR\n\nCe montant semble inhabituel. Confirmer l encaissement ?" }
                }
                const kinds = { cashReceived: CustomerCollectionDialogChannel.CashReceived, cashChange: CustomerCollectionDialogChannel.CashChange,
                               suspicious: CustomerCollectionDialogChannel.Suspicious }
                collection.dialog.show(kinds[screen], samples[screen])
                if (screen === "cashChange") {
                    // The payment screens' own sheet, not plain fields.
                    const shared = findByName(collection.dialog.contentItem, "sharedCashChange")
                    verify(shared !== null)
                    tryVerify(() => shared.status === Loader.Ready)
                }
                faults = popupOf(collection.dialog)
            }
            if (collection.sheet.visible)
                collection.model.close()
            return faults
        }
    }
}
