import QtQuick
import QtQuick.Controls
import QtTest
import Orvanel.Payment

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
    SignalSpy { id: snackSpy; target: paidModel; signalName: "snackBarRequested" }

    TestCase {
        name: "PaymentSheets"
        when: windowShown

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
                                                { width: 600, lines: lines, actionLabel: "Encaisser", showBulkActions: true })
            const confirm = findText(sheet, "Encaisser 0.00 EUR")
            verify(confirm !== null && !confirm.enabled)
            verify(findText(sheet, "C\nDeja regle") !== null)
            mouseClick(findText(sheet, "Tout selectionner"))
            compare(sheet.selection["a"], 1)
            compare(sheet.selection["b"], 4)
            verify(sheet.selection["c"] === undefined)
            verify(findText(sheet, "Encaisser 18.00 EUR") !== null)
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
            paidModel.runTile("settle")
            tryVerify(() => popup.opened && popup.kind === "finalization")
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

        function test_dismissingTheMethodPickerEndsThePayment() {
            const sheet = createTemporaryObject(sheetComponent, root, { width: 1000, height: 700 })
            const popup = sheet.dialogPopup
            paymentModel.runTile("settle")
            tryVerify(() => popup.opened && popup.kind === "method")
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
