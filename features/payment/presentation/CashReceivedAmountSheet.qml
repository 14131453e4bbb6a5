import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Orvanel.Payment
import Orvanel.Theme

// The cash handed over: quick buttons, banknotes and coins, and the confirmation.
Pane {
    id: sheet
    property real initialReceived: 0
    property real due: 0
    signal confirmed(real received)
    signal keyboardRequested(real initialValue)

    readonly property alias cash: cashModel
    CashReceivedAmountModel { id: cashModel }
    Component.onCompleted: cashModel.start(initialReceived, due)

    ColumnLayout {
        anchors.fill: parent
        spacing: 12
        Label { text: "Montant recu"; font.pixelSize: 20; font.bold: true }
        Frame {
            Layout.fillWidth: true
            background: Rectangle { color: AppTheme.light.sheetBackground; radius: 12 }
            ColumnLayout {
                anchors.fill: parent
                PaymentAmountLine { label: "A encaisser"; amount: cashModel.due }
                PaymentAmountLine { label: "Recu"; amount: cashModel.received; emphasised: true }
                PaymentAmountLine { visible: cashModel.stillToEnter > 0; label: "Encore a saisir"; amount: cashModel.stillToEnter }
                PaymentAmountLine { visible: cashModel.stillToEnter <= 0; label: "Monnaie a rendre"; amount: cashModel.change; emphasised: true }
            }
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Button { text: "Montant exact"; onClicked: cashModel.exact() }
            Button { text: "Clavier"; onClicked: sheet.keyboardRequested(cashModel.keyboardInitialValue) }
            Button { text: "-1 EUR"; enabled: cashModel.canDecrease; onClicked: cashModel.minusOneEuro() }
            Button { text: "Effacer"; enabled: cashModel.canDecrease; onClicked: cashModel.clear() }
        }
        CashDenominationGrid {
            objectName: "denominationGrid"
            Layout.fillWidth: true
            // Every banknote and coin shown: the dialog scrolls when they do not fit.
            Layout.preferredHeight: contentHeight
            denominations: cashModel.denominations
            onDenominationTapped: value => cashModel.addDenomination(value)
        }
        Button {
            objectName: "confirmCash"
            Layout.fillWidth: true
            text: cashModel.confirmText
            enabled: cashModel.enough
            onClicked: sheet.confirmed(cashModel.received)
        }
    }
}
