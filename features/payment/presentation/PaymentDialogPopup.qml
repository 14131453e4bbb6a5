import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Orvanel.Payment
import Orvanel.Kit

// Shows the dialog the payment core waits on and hands back the answer; closing it
// any other way answers "dismissed". Each dialog is a frame: its body scrolls when the
// window is too low, its actions stay in view.
Popup {
    id: popup
    property PaymentFlowSheetModel sheetModel
    // A PaymentKinds.Dialog; -1: none.
    property int kind: -1
    property var args: ({})
    property bool answered: false

    function show(newKind, newArgs) {
        answered = true
        close()
        // The view of the last dialog goes first: its bindings would read the new arguments.
        kind = -1
        args = newArgs
        kind = newKind
        answered = false
        open()
    }
    function reply(value) {
        answered = true
        close()
        sheetModel.dialogs.answer(value)
    }
    onClosed: if (!answered) sheetModel.dialogs.dismiss()

    readonly property var methodGlyphs: ({
        "banknotes": "\u{1F4B6}", "credit_card": "\u{1F4B3}", "receipt": "\u{1F4C4}", "voucher": "\u{1F3AB}",
        "bank": "\u{1F3E6}", "wallet": "\u{1F45B}", "merge": "\u21C4", "more": "\u22EF"
    })

    modal: true
    // The keyboard goes to the dialog: Return confirms where a dialog says so.
    focus: true
    padding: 16
    // As high as its dialog, at most what its parent gives it: a taller one scrolls inside.
    contentItem: Loader {
        id: loader
        focus: true
        sourceComponent: {
            switch (popup.kind) {
            case PaymentKinds.Method: return methodView
            case PaymentKinds.Amount: return amountView
            case PaymentKinds.Reason: return reasonView
            case PaymentKinds.PercentKind: return percentKindView
            case PaymentKinds.CashReceived: return cashReceivedView
            case PaymentKinds.CashChange: return cashChangeView
            case PaymentKinds.Tip: return tipView
            case PaymentKinds.LineQuantities: return lineQuantitiesView
            case PaymentKinds.LineCheckboxes: return lineCheckboxesView
            case PaymentKinds.Items: return itemsView
            case PaymentKinds.Finalization: return finalizationView
            case PaymentKinds.Customers: return customersView
            case PaymentKinds.AccountConfirm: return accountConfirmView
            default: return emptyView
            }
        }
    }

    Component { id: emptyView; Item {} }
    Component {
        id: methodView
        DialogFrame {
            header: Label { text: "Moyen de paiement"; font.pixelSize: 20; font.bold: true }
            RowLayout {
                visible: popup.args.amount !== undefined && popup.args.amount !== null
                ColumnLayout {
                    Label { text: "A encaisser" }
                    Label { text: Number(popup.args.amount).toFixed(2) + " EUR"; font.pixelSize: 24; font.weight: Font.Black }
                }
                Item { Layout.fillWidth: true }
                ColumnLayout {
                    visible: popup.args.remainingAfter !== undefined && popup.args.remainingAfter !== null
                    Label { text: "Reste apres" }
                    Label { text: Number(popup.args.remainingAfter).toFixed(2) + " EUR" }
                }
            }
            RowLayout {
                visible: popup.args.methods !== undefined && popup.args.methods.length === 0
                Label { text: "\u26A0" }
                ColumnLayout {
                    Label { text: "Aucun moyen de paiement actif"; font.bold: true }
                    Label { text: "Activez au moins un mode dans Reglages > Point de vente." }
                }
            }
            GridLayout {
                columns: 2
                columnSpacing: 10
                rowSpacing: 10
                Layout.fillWidth: true
                Repeater {
                    model: popup.args.methods
                    Button {
                        Layout.fillWidth: true
                        text: (popup.methodGlyphs[modelData.icon] || "") + "\n" + modelData.label
                              + (modelData.key === "account" ? "\nChoisir un client" : "")
                        font.bold: true
                        onClicked: popup.reply(index)
                    }
                }
            }
        }
    }
    Component {
        id: amountView
        DialogFrame {
            header: Label { text: popup.args.title; font.bold: true }
            TextField { id: amountField; text: popup.args.text; placeholderText: "0.00"; inputMethodHints: Qt.ImhFormattedNumbersOnly; focus: true; Layout.fillWidth: true; onAccepted: popup.reply(amountField.text) }
            actions: RowLayout {
                Button { text: "Annuler"; onClicked: popup.close() }
                Button { text: "OK"; onClicked: popup.reply(amountField.text) }
            }
        }
    }
    Component {
        id: reasonView
        DialogFrame {
            id: reasons
            property bool custom: false
            header: Label { text: reasons.custom ? "Motif personnalise" : "Motif de remise"; font.bold: true }
            Repeater {
                model: reasons.custom ? [] : ["Geste commercial", "Erreur cuisine", "Client fidele"]
                ItemDelegate {
                    text: modelData
                    Layout.fillWidth: true
                    onClicked: popup.reply(modelData)
                }
            }
            ItemDelegate {
                text: "Autre"
                visible: !reasons.custom
                Layout.fillWidth: true
                onClicked: reasons.custom = true
            }
            TextField { id: customReason; visible: reasons.custom; focus: visible; placeholderText: "Ex: Attente trop longue"; Layout.fillWidth: true }
            actions: RowLayout {
                visible: reasons.custom
                Button { text: "Annuler"; onClicked: popup.close() }
                // A blank text answers none.
                Button { text: "OK"; onClicked: customReason.text.trim() === "" ? popup.close() : popup.reply(customReason.text.trim()) }
            }
        }
    }
    Component {
        id: percentKindView
        DialogFrame {
            ItemDelegate { text: "Remise globale"; Layout.fillWidth: true; onClicked: popup.reply(PaymentKinds.Global) }
            ItemDelegate { text: "Remise sur article"; Layout.fillWidth: true; onClicked: popup.reply(PaymentKinds.PerArticle) }
        }
    }
    Component {
        id: cashReceivedView
        CashReceivedAmountSheet {
            initialReceived: popup.args.initialReceived
            due: popup.args.due
            onConfirmed: received => popup.reply(received)
        }
    }
    Component {
        id: cashChangeView
        CashChangeSheet {
            change: popup.args.change
            received: popup.args.received
            due: popup.args.due
            onConfirmed: popup.reply(true)
        }
    }
    Component {
        id: tipView
        DialogFrame {
            header: Label { text: "Pourboire"; font.bold: true }
            Label { text: popup.args.text; wrapMode: Text.Wrap; Layout.fillWidth: true }
            actions: Button { text: "OK"; onClicked: popup.reply(true) }
        }
    }
    Component {
        id: lineQuantitiesView
        PaymentLineQuantitySheet {
            title: popup.args.title
            actionLabel: popup.args.actionLabel
            lines: popup.args.lines
            showBulkActions: popup.args.showBulkActions
            onConfirmed: selection => popup.reply(selection)
        }
    }
    Component {
        id: lineCheckboxesView
        DialogFrame {
            id: checkboxes
            property var selection: ({})
            header: Label { text: "Articles a remiser"; font.bold: true }
            Repeater {
                model: popup.args.lines
                CheckDelegate {
                    Layout.fillWidth: true
                    text: modelData.name + "\n" + Number(modelData.total).toFixed(2) + " EUR"
                    onToggled: {
                        const next = Object.assign({}, checkboxes.selection)
                        if (checked) next[modelData.id] = modelData.quantity; else delete next[modelData.id]
                        checkboxes.selection = next
                    }
                }
            }
            actions: Button { text: "Suivant"; Layout.fillWidth: true; enabled: Object.keys(checkboxes.selection).length > 0; onClicked: popup.reply(checkboxes.selection) }
        }
    }
    Component {
        id: itemsView
        DialogFrame {
            header: RowLayout {
                Label { text: "Articles de la commande"; font.bold: true; Layout.fillWidth: true }
                Button { text: "Retour commande"; onClicked: { popup.reply(true); popup.sheetModel.closeRequested() } }
            }
            Repeater {
                model: popup.args.lines
                RowLayout {
                    ColumnLayout {
                        Layout.fillWidth: true
                        Label { text: modelData.name }
                        Label { text: "Quantite " + modelData.quantity }
                    }
                    Label { text: Number(modelData.total).toFixed(2) + " EUR" }
                }
            }
        }
    }
    Component {
        id: customersView
        DialogFrame {
            header: [
                Label { text: "Choisir un compte client"; font.pixelSize: 20; font.bold: true },
                Button { text: "Ajouter client"; onClicked: customerForm.open() }
            ]
            BusyIndicator { visible: popup.sheetModel.customerPicker.loading; running: visible; Layout.alignment: Qt.AlignHCenter }
            Label { visible: popup.sheetModel.customerPicker.error !== ""; text: popup.sheetModel.customerPicker.error }
            Label {
                visible: !popup.sheetModel.customerPicker.loading && popup.sheetModel.customerPicker.error === ""
                         && customerRows.count === 0
                text: "Aucun client. Ajoutez un client depuis Reglages > Point de vente > Clients."
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            // A positioner: a Quick Layout of Qt 6.4 may read a row its Repeater has just let go.
            Column {
                id: customerList
                Layout.fillWidth: true
                visible: customerRows.count > 0
                // The layout's own spacing between the rows.
                spacing: 5
                Repeater {
                    id: customerRows
                    model: popup.sheetModel.customerPicker.customers
                    ItemDelegate {
                        required property var model
                        width: customerList.width
                        text: (model.business ? "\u{1F3E2} " : "\u{1F464} ") + model.displayName + "\n" + model.typeLabel
                        onClicked: popup.reply({ "id": model.id, "displayName": model.displayName })
                    }
                }
            }
            CustomerAccountFormDialog {
                id: customerForm
                // Over the whole window: inside the picker's scrolling column it was squeezed to its title.
                parent: Overlay.overlay
                form.onSubmitted: popup.sheetModel.customerPicker.create(form)
            }
        }
    }
    Component {
        id: accountConfirmView
        DialogFrame {
            header: Label { text: "Mettre sur compte"; font.pixelSize: 20; font.bold: true }
            Label { text: popup.args.text; wrapMode: Text.Wrap; Layout.fillWidth: true }
            Label {
                visible: popup.args.closesTicket === true
                text: "Le ticket sera cloture sur compte client."
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            actions: RowLayout {
                Layout.alignment: Qt.AlignRight
                Button { text: "Annuler"; onClicked: popup.close() }
                Button { objectName: "confirmAccountCharge"; text: "Confirmer"; highlighted: true; onClicked: popup.reply(true) }
            }
        }
    }
    Component {
        id: finalizationView
        PaymentFinalizationSheet { model: popup.args.model }
    }
}
