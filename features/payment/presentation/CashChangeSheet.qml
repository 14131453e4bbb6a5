import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Orvanel.Kit

// The change to give back, confirmed before the payment is recorded. Return confirms.
Pane {
    id: changeSheet
    property real change: 0
    property real received: 0
    property real due: 0
    signal confirmed()

    padding: 0
    focus: true
    Keys.onReturnPressed: confirmed()
    Keys.onEnterPressed: confirmed()

    contentItem: DialogFrame {
        header: Label { text: "Rendu monnaie"; font.pixelSize: 20; font.bold: true }
        PaymentAmountLine { label: "Total a payer"; amount: changeSheet.due }
        PaymentAmountLine { label: "Montant recu"; amount: changeSheet.received }
        PaymentAmountLine { label: "Monnaie a rendre"; amount: changeSheet.change; emphasised: true }
        actions: Button {
            objectName: "confirmChange"
            text: "Valider le paiement"
            highlighted: true
            Layout.fillWidth: true
            onClicked: changeSheet.confirmed()
        }
    }
}
