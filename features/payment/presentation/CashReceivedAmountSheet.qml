import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Orvanel.Payment
import Orvanel.Theme
import Orvanel.Kit

// The cash handed over: quick buttons, banknotes and coins, and the confirmation, which
// stays in view while the banknotes scroll. "Clavier" sets the amount received here; the
// confirmation says when it is not enough. Return confirms.
Pane {
    id: sheet
    property real initialReceived: 0
    property real due: 0
    signal confirmed(real received)

    readonly property alias cash: cashModel
    CashReceivedAmountModel { id: cashModel }
    Component.onCompleted: cashModel.start(initialReceived, due)

    function confirm() {
        if (cashModel.enough)
            confirmed(cashModel.received)
    }

    padding: 0
    focus: true
    Keys.onReturnPressed: confirm()
    Keys.onEnterPressed: confirm()

    contentItem: DialogFrame {
        header: Label { text: "Montant recu"; font.pixelSize: 20; font.bold: true }

        Frame {
            Layout.fillWidth: true
            background: Rectangle { color: AppTheme.light.sheetBackground; radius: 12 }
            ColumnLayout {
                anchors.fill: parent
                PaymentAmountLine { label: "A encaisser"; amount: cashModel.due }
                PaymentAmountLine { objectName: "receivedLine"; label: "Recu"; amount: cashModel.received; emphasised: true }
                PaymentAmountLine { visible: cashModel.stillToEnter > 0; label: "Encore a saisir"; amount: cashModel.stillToEnter }
                PaymentAmountLine { visible: cashModel.stillToEnter <= 0; label: "Monnaie a rendre"; amount: cashModel.change; emphasised: true }
            }
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Button { text: "Montant exact"; onClicked: cashModel.exact() }
            Button {
                objectName: "cashKeyboardButton"
                text: "Clavier"
                onClicked: {
                    const initial = cashModel.keyboardInitialValue
                    keyboardField.text = initial > 0 ? initial.toFixed(2) : ""
                    keyboardDialog.open()
                }
            }
            Button { text: "-1 EUR"; enabled: cashModel.canDecrease; onClicked: cashModel.minusOneEuro() }
            Button { text: "Effacer"; enabled: cashModel.canDecrease; onClicked: cashModel.clear() }
        }
        CashDenominationGrid {
            objectName: "denominationGrid"
            Layout.fillWidth: true
            // Every banknote and coin shown: the frame's body scrolls when they do not fit.
            Layout.preferredHeight: Math.ceil(count / columns) * cellHeight
            interactive: false
            denominations: cashModel.denominations
            onDenominationTapped: value => cashModel.addDenomination(value)
        }

        actions: Button {
            objectName: "confirmCash"
            Layout.fillWidth: true
            text: cashModel.confirmText
            enabled: cashModel.enough
            highlighted: enabled
            onClicked: sheet.confirm()
        }
    }

    // The amount typed replaces the one received; a text that is not an amount of 0 or more
    // changes nothing.
    Dialog {
        id: keyboardDialog
        objectName: "cashKeyboardDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        title: "Montant recu en especes"
        modal: true
        TextField {
            id: keyboardField
            objectName: "cashKeyboardField"
            placeholderText: "0.00"
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            focus: true
            onAccepted: keyboardDialog.accept()
        }
        standardButtons: Dialog.Cancel | Dialog.Ok
        onAccepted: cashModel.applyTyped(keyboardField.text)
        onClosed: sheet.forceActiveFocus()
    }
}
