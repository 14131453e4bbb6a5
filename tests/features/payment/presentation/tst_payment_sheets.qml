import QtQuick
import QtQuick.Controls
import QtTest
import Orvanel.Payment
import "../../../support/qml/row_layout.js" as Layouts

Item {
    id: root
    width: 1100
    height: 800

    Component { id: sheetComponent; PaymentFlowSheet { model: paymentModel } }
    Component { id: cashComponent; CashReceivedAmountSheet {} }
    Component { id: panelComponent; PaymentActionsPanel {} }
    Component { id: formComponent; CustomerAccountFormDialog {} }
    Component { id: quantityComponent; PaymentLineQuantitySheet {} }
    Component { id: paidSheetComponent; PaymentFlowSheet { model: paidModel } }
    Component { id: missingSheetComponent; PaymentFlowSheet { model: missingModel } }
    Component { id: hostComponent; PaymentFlowHost {} }
    Component { id: fullSheetComponent; PaymentFlowSheet { model: paymentModel; anchors.fill: parent } }
    // The payment sheet as the application shows it: 94 % of a window's height, at its bottom.
    Component {
        id: windowComponent
        Item {
            property alias sheet: placed
            PaymentFlowSheet { id: placed; model: paymentModel; width: parent.width; height: parent.height * 0.94; y: parent.height - height }
        }
    }
    // The same, over a session paid in full: its end-of-session sheet.
    Component {
        id: paidWindowComponent
        Item {
            property alias sheet: placed
            property var sessionModel
            PaymentFlowSheet { id: placed; model: parent.sessionModel; width: parent.width; height: parent.height * 0.94; y: parent.height - height }
        }
    }
    SignalSpy { id: snackSpy; target: paidModel.dialogs; signalName: "snackBarRequested" }

    TestCase {
        name: "PaymentSheets"
        when: windowShown

        // A QML warning while a screen, sheet or dialog loads or runs fails the test.
        function init() { failOnWarning(/\.qml:\d+/) }

        function findByName(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            const lists = [item.children || [], item.contentItem && item.contentItem.parent !== item ? [item.contentItem] : []]
            for (const list of lists) {
                for (let i = 0; i < list.length; ++i) {
                    const found = findByName(list[i], name)
                    if (found)
                        return found
                }
            }
            return null
        }
        function findText(item, text) {
            if (!item)
                return null
            if (item.text !== undefined && String(item.text) === text && item.visible)
                return item
            const lists = [item.children || [], item.contentItem && item.contentItem.parent !== item ? [item.contentItem] : []]
            for (const list of lists) {
                for (let i = 0; i < list.length; ++i) {
                    const found = findText(list[i], text)
                    if (found)
                        return found
                }
            }
            return null
        }

        function test_paymentSheetSideBySideWhenWide() {
            const sheet = createTemporaryObject(sheetComponent, root, { width: 1000, height: 700 })
            const layout = findByName(sheet, "paymentLayout")
            tryVerify(() => layout.columns === 2)
            const summary = findByName(sheet, "summaryPanel")
            const actions = findByName(sheet, "actionsPanel")
            tryVerify(() => actions.x > summary.x + summary.width)
            verify(findText(sheet, "Reglement") !== null)
            verify(findText(sheet, "80.00 EUR") !== null)
            verify(findText(sheet, "Par couvert") !== null)
            verify(findText(sheet, "20.00 EUR") !== null)     // "Part" caption and per cover
            verify(findText(sheet, "Montant fixe") !== null)
        }

        function test_aMissingSessionSaysSoAndNothingElse() {
            const sheet = createTemporaryObject(missingSheetComponent, root, { width: 1000, height: 700 })
            verify(findText(sheet, "Commande introuvable.") !== null)
            verify(findText(sheet, "Reglement") === null)
        }

        function test_paymentSheetStackedWhenNarrow() {
            const sheet = createTemporaryObject(sheetComponent, root, { width: 600, height: 700 })
            const layout = findByName(sheet, "paymentLayout")
            tryVerify(() => layout.columns === 1)
            const summary = findByName(sheet, "summaryPanel")
            const actions = findByName(sheet, "actionsPanel")
            tryVerify(() => actions.y >= summary.y + summary.height)
        }

        function test_cashGridColumns() {
            const wide = createTemporaryObject(cashComponent, root, { width: 652, height: 760, initialReceived: 50, due: 42.30 })
            const grid = findByName(wide, "denominationGrid")
            tryVerify(() => grid.width >= 620)
            compare(grid.columns, 4)
            verify(findText(wide, "Valider especes 50.00 EUR") !== null)
            verify(findText(wide, "Monnaie a rendre") !== null)
            // Each note and coin in its own colour, its label white unless the colour is light.
            const tones = [["5 EUR", "#8FA7B3", "white"], ["200 EUR", "#E0B45B", "#111827"],
                           ["0.50 EUR", "#C08A45", "white"], ["2 EUR", "#D8B35D", "#111827"]]
            for (const [text, fill, ink] of tones) {
                tryVerify(() => findText(grid.contentItem, text) !== null, 5000, text)
                const label = findText(grid.contentItem, text)
                verify(Qt.colorEqual(label.color, ink), text)
                verify(Qt.colorEqual(label.parent.color, fill), text)
            }

            const narrow = createTemporaryObject(cashComponent, root, { width: 600, height: 760, initialReceived: 0, due: 42.30 })
            const narrowGrid = findByName(narrow, "denominationGrid")
            tryVerify(() => narrowGrid.width > 0 && narrowGrid.width < 620)
            compare(narrowGrid.columns, 3)
            const confirm = findByName(narrow, "confirmCash")
            compare(confirm.text, "Montant insuffisant")
            verify(!confirm.enabled)
            narrow.cash.addDenomination(20); narrow.cash.addDenomination(20); narrow.cash.addDenomination(2)
            narrow.cash.addDenomination(0.2); narrow.cash.addDenomination(0.1)
            tryCompare(confirm, "text", "Valider especes 42.30 EUR")
            verify(confirm.enabled)
        }

        function test_compactPanelUnder380() {
            const tiles = paymentModel.tiles
            const panel = createTemporaryObject(panelComponent, root, { width: 370, tiles: tiles })
            verify(panel.compact)
            verify(findText(panel, "Remise EUR") !== null)
            verify(findText(panel, "Articles") !== null)
            verify(findText(panel, "Montant libre") === null)
            verify(findText(panel, "Payer le reste") !== null)   // the primary tile keeps its caption
            const wide = createTemporaryObject(panelComponent, root, { width: 500, tiles: tiles })
            verify(!wide.compact)
            verify(findText(wide, "Remise devise") !== null)
            verify(findText(wide, "Montant libre") !== null)
        }

        function test_lineQuantitySheetSelectsWhatRemains() {
            const lines = [{ id: "a", name: "A", quantity: 2, paid: 1, total: 20 },
                           { id: "b", name: "B", quantity: 4, paid: 0, total: 8 },
                           { id: "c", name: "C", quantity: 3, paid: 3, total: 9 }]
            const sheet = createTemporaryObject(quantityComponent, root,
                                                { width: 600, lines: lines, title: "Regler des articles", actionLabel: "Encaisser", showBulkActions: true })
            const confirm = findText(sheet, "Encaisser 0.00 EUR")
            verify(confirm !== null && !confirm.enabled)
            verify(findText(sheet, "C\nDeja regle") !== null)
            // The paid line carries the check, the others not.
            const checks = Layouts.findAll(sheet, "paidCheck")
            compare(checks.length, 1)
            compare(checks[0].text, "\u2714")
            verify(checks[0].parent === findText(sheet, "C\nDeja regle").parent)
            // The running sum at the right of the header.
            const sum = findByName(sheet, "selectionSum")
            compare(sum.text, "0.00 EUR")
            mouseClick(findText(sheet, "Tout selectionner"))
            compare(sheet.selection["a"], 1)
            compare(sheet.selection["b"], 4)
            verify(sheet.selection["c"] === undefined)
            verify(findText(sheet, "Encaisser 18.00 EUR") !== null)
            compare(sum.text, "18.00 EUR")
            verify(sum.mapToItem(sheet, 0, 0).x > findText(sheet, sheet.title).mapToItem(sheet, 0, 0).x)
            sheet.setQuantity(lines[0], 5)
            compare(sheet.selection["a"], 1)
            sheet.setQuantity(lines[0], 0)
            verify(sheet.selection["a"] === undefined)
        }

        function test_customerFormDialog() {
            const dialog = createTemporaryObject(formComponent, root)
            dialog.open()
            tryVerify(() => dialog.opened)
            compare(dialog.title, "Ajouter client")
            verify(findText(dialog.footer, "Ajouter") !== null)
            compare(dialog.form.country, "France")
            verify(!dialog.form.trySubmit())
            dialog.form.lastName = "Durand"
            dialog.form.business = true
            verify(dialog.form.trySubmit())
        }

        function test_finalizationSheetOfAPaidSession() {
            const sheet = createTemporaryObject(paidSheetComponent, root, { width: 1000, height: 700 })
            const popup = sheet.dialogPopup
            paidModel.runTile(PaymentKinds.Settle)
            tryVerify(() => popup.opened && popup.kind === PaymentKinds.Finalization)
            tryVerify(() => findText(popup.contentItem, "Paiement termine") !== null)
            verify(findText(popup.contentItem, "Imprimer ticket") !== null)
            verify(findText(popup.contentItem, "Envoyer ticket") !== null)
            const finish = findText(popup.contentItem, "Terminer")
            verify(finish !== null && finish.enabled)
            mouseClick(findText(popup.contentItem, "Imprimer ticket"))
            tryCompare(snackSpy, "count", 1)
            compare(snackSpy.signalArguments[0][0], "Note imprimee.")
            popup.close()
        }

        // The end-of-session sheet ("Paiement termine") in a window 720 high, wide and narrow.
        function test_finalizationSheetLayout_data() {
            return [{ tag: "1280", width: 1280 }, { tag: "700", width: 700 }]
        }

        function test_finalizationSheetLayout(data) {
            const model = paidSessions.newPaidModel()
            const window = createTemporaryObject(paidWindowComponent, root, { width: data.width, height: 720, sessionModel: model })
            const popup = window.sheet.dialogPopup
            model.runTile(PaymentKinds.Settle)
            tryVerify(() => popup.opened && popup.kind === PaymentKinds.Finalization)
            tryVerify(() => findText(popup.contentItem, "Terminer") !== null)
            verify(testEvents.settle(popup.contentItem))
            const faults = Layouts.popupFaults(popup, window)
            verify(popup.height <= popup.implicitHeight + 0.5, popup.height + " for " + popup.implicitHeight)
            popup.close()
            tryVerify(() => !model.busy)
            compare(faults.join("\n"), "")
        }

        function childNamed(item, name) {
            for (let i = 0; i < item.data.length; ++i)
                if (item.data[i].objectName === name)
                    return item.data[i]
            return null
        }

        // The messages of the payment sheet and of its end ("Imprimer ticket", "Envoyer ticket")
        // are drawn above the sheet, not under its dimming.
        function test_messagesShowAboveThePaymentSheet() {
            const host = createTemporaryObject(hostComponent, root)
            const payment = childNamed(host, "paymentPopup")
            const snack = childNamed(host, "paymentSnackBar")
            host.openPayment("t1")
            tryVerify(() => payment.opened)
            const sheet = payment.contentItem.item
            verify(sheet !== null)
            sheet.snackBar("Note imprimee.", 4000, "")
            tryVerify(() => snack.opened)
            compare(snack.text, "Note imprimee.")
            const image = grabImage(root.Overlay.overlay)
            const at = snack.background.mapToItem(null, 4, snack.background.height / 2)
            const pixel = image.pixel(Math.round(at.x), Math.round(at.y))
            verify(Qt.colorEqual(pixel, "#1F2937"), "the message is covered: " + pixel)
            payment.close()
            snack.close()
        }

        // A message given while a dialog of the sheet is open ("Paiement enregistre." as the
        // end-of-session sheet opens) leaves the dialog's buttons free, "Terminer" included.
        function test_messagesLeaveTheSheetsDialogFree() {
            const host = createTemporaryObject(hostComponent, root, { height: root.height })
            const payment = childNamed(host, "paymentPopup")
            const snack = childNamed(host, "paymentSnackBar")
            host.openPayment("t1")
            tryVerify(() => payment.opened)
            const sheet = payment.contentItem.item
            const dialog = sheet.dialogPopup
            dialog.show(PaymentKinds.Finalization, { model: { closing: false, finishLabel: "Terminer" } })
            tryVerify(() => dialog.opened)
            sheet.snackBar("Paiement enregistre. Pourboire : 2.50 EUR.", 4000, "")
            tryVerify(() => snack.opened)
            verify(testEvents.settle(snack.contentItem))
            const message = Layouts.rectIn(snack.background, root)
            for (const name of ["printTicket", "shareTicket", "finishTicket"]) {
                const button = findByName(dialog.contentItem, name)
                verify(button, name)
                verify(!Layouts.overlapping(message, Layouts.rectIn(button, root)), name + " is covered by the message")
            }
            dialog.answered = true
            dialog.close()
            payment.close()
            snack.close()
        }

        // The end-of-order sheet shows its last line whole, its hint included, wide and narrow.
        function test_endOrderSheetShowsEveryLine() {
            const host = createTemporaryObject(hostComponent, root, { height: root.height })
            const sheet = childNamed(host, "endOrderSheet")
            const window = root.Window.window
            const wide = window.width
            let faults = []
            for (const width of [1280, 700]) {
                window.width = width
                host.width = Math.min(width, root.width)
                // As openFor does, with a session that was sent already: the quote is refused.
                sheet.tableId = "t1"
                sheet.state = { quoteAllowed: false, showQuoteHint: true }
                sheet.open()
                tryVerify(() => sheet.opened)
                verify(testEvents.settle(sheet.contentItem))
                faults = faults.concat(Layouts.popupFaults(sheet, root).map(f => width + ": " + f))
                const hint = findText(sheet.contentItem, "Le devis reste disponible seulement avant tout envoi cuisine/bar.")
                verify(hint, "the hint shows")
                const bottom = hint.mapToItem(sheet.contentItem, 0, hint.height).y
                verify(bottom <= sheet.contentItem.height + 0.5, width + ": the hint ends at " + bottom + " in "
                       + sheet.contentItem.height)
                sheet.close()
                tryVerify(() => !sheet.visible)
            }
            window.width = wide
            compare(faults.join("\n"), "")
        }

        // The sheet's summary and actions panels, side by side or stacked, in a window 720 high.
        function test_paymentSheetLayout_data() {
            return [{ tag: "1280", width: 1280 }, { tag: "700", width: 700 }]
        }

        function test_paymentSheetLayout(data) {
            const window = root.Window.window
            const wide = window.width
            const high = root.height
            window.width = data.width
            root.height = 720
            const faults = Layouts.pageFaults(this, fullSheetComponent, root, data.width,
                                              sheet => findText(sheet, "Montant fixe") !== null)
            window.width = wide
            root.height = high
            compare(faults.join("\n"), "")
        }

        function test_paymentDialogsFitTheWindow_data() {
            const methods = [{ key: "cash", label: "Especes", icon: "banknotes" }, { key: "card", label: "Carte", icon: "credit_card" },
                             { key: "check", label: "Cheque", icon: "receipt" }, { key: "voucher", label: "Titre resto", icon: "voucher" },
                             { key: "transfer", label: "Virement", icon: "bank" }, { key: "account", label: "Sur le compte", icon: "wallet" }]
            const dialogs = [
                { name: "method", kind: PaymentKinds.Method, args: { methods: methods, amount: 80, remainingAfter: 0 }, text: "Moyen de paiement" },
                { name: "amount", kind: PaymentKinds.Amount, args: { title: "Montant encaisse", text: "80.00" }, text: "Montant encaisse" },
                { name: "cashReceived", kind: PaymentKinds.CashReceived, args: { initialReceived: 100, due: 80 }, text: "" },
                { name: "cashChange", kind: PaymentKinds.CashChange, args: { change: 20, received: 100, due: 80 }, text: "" },
                { name: "tip", kind: PaymentKinds.Tip, args: { text: "Surplus enregistre comme pourboire : 5.00 EUR." }, text: "Pourboire" },
            ]
            const rows = []
            for (const width of [1280, 700])
                for (const dialog of dialogs)
                    rows.push({ tag: dialog.name + " " + width, width: width, kind: dialog.kind, args: dialog.args, text: dialog.text })
            return rows
        }
        // At 720 px high, wide or narrow, each dialog lies inside the window and opens at its top.
        function test_paymentDialogsFitTheWindow(data) {
            const window = createTemporaryObject(windowComponent, root, { width: data.width, height: 720 })
            const popup = window.sheet.dialogPopup
            popup.show(data.kind, data.args)
            tryVerify(() => popup.opened)
            if (data.text !== "")
                tryVerify(() => findText(popup.contentItem, data.text) !== null)
            verify(testEvents.settle(popup.contentItem))
            compare(Layouts.popupFault(popup, window), "")
            verify(popup.height <= 720, popup.height)
            // No empty band with the buttons halfway: no taller than what it holds.
            verify(popup.height <= popup.implicitHeight + 0.5, popup.height + " for " + popup.implicitHeight)
            compare(findByName(popup.contentItem, "frameBody").contentY, 0)
            // Its actions on screen, the banknotes' confirmation too.
            compare(Layouts.actionFaults(popup, window).join("\n"), "")
            if (data.kind === PaymentKinds.CashReceived)
                compare(Layouts.offScreen(findByName(popup.contentItem, "confirmCash"), window), "")
            popup.answered = true
            popup.close()
        }

        // Each entry of the percent discount's first dialog leads to its own next dialog.
        function test_percentChoiceEntriesLeadToTheirDialog_data() {
            return [{ tag: "per article", entry: "Remise sur article", next: PaymentKinds.LineCheckboxes },
                    { tag: "global", entry: "Remise globale", next: PaymentKinds.Amount }]
        }
        function test_percentChoiceEntriesLeadToTheirDialog(data) {
            const model = paidSessions.newSessionModel()
            const sheet = createTemporaryObject(sheetComponent, root, { width: 1000, height: 700, model: model })
            const popup = sheet.dialogPopup
            model.runTile(PaymentKinds.DiscountPercent)
            tryVerify(() => popup.opened && popup.kind === PaymentKinds.PercentKind)
            const entry = findText(popup.contentItem, data.entry)
            verify(entry !== null, data.entry)
            mouseClick(entry)
            tryVerify(() => popup.opened && popup.kind === data.next)
            popup.close()   // dismissed: the flow ends
            tryVerify(() => !model.busy)
        }

        // The reasons are offered in order; "Autre" turns the list into a field of one's own.
        function test_otherReasonOpensTheCustomField() {
            const window = createTemporaryObject(windowComponent, root, { width: 1000, height: 720 })
            const popup = window.sheet.dialogPopup
            popup.show(PaymentKinds.Reason, {})
            tryVerify(() => popup.opened)
            const reasons = ["Geste commercial", "Erreur cuisine", "Client fidele", "Autre"]
            const shown = reasons.map(text => findText(popup.contentItem, text))
            for (let i = 0; i < reasons.length; ++i)
                verify(shown[i] !== null, reasons[i])
            for (let i = 1; i < reasons.length; ++i)
                verify(shown[i].mapToItem(null, 0, 0).y > shown[i - 1].mapToItem(null, 0, 0).y, reasons[i])
            verify(findText(popup.contentItem, "Motif personnalise") === null)
            mouseClick(shown[3])
            tryVerify(() => findText(popup.contentItem, "Motif personnalise") !== null)
            for (const text of reasons)
                compare(findText(popup.contentItem, text), null, text)
            popup.answered = true
            popup.close()
        }

        function test_dismissingTheMethodPickerEndsThePayment() {
            const sheet = createTemporaryObject(sheetComponent, root, { width: 1000, height: 700 })
            const popup = sheet.dialogPopup
            paymentModel.runTile(PaymentKinds.Settle)
            tryVerify(() => popup.opened && popup.kind === PaymentKinds.Method)
            tryVerify(() => findText(popup.contentItem, "A encaisser") !== null)
            verify(findText(popup.contentItem, "80.00 EUR") !== null)
            verify(findText(popup.contentItem, "Reste apres") !== null)
            verify(findText(popup.contentItem, "0.00 EUR") !== null)
            verify(findText(popup.contentItem, "\u{1F45B}\nSur le compte\nChoisir un client") !== null)
            popup.close()   // dismissed: nothing recorded, the flow ends
            tryVerify(() => !paymentModel.busy)
        }
    }
}
