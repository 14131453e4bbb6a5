import QtQuick
import QtQuick.Layouts
import QtQuick.Controls

// The change to give back, confirmed before the payment is recorded.
Pane {
    property real change: 0
    property real received: 0
    property real due: 0
    signal confirmed()

    ColumnLayout {
        anchors.fill: parent
        Label { text: "Rendu monnaie"; font.pixelSize: 20; font.bold: true }
        PaymentAmountLine { label: "Total a payer"; amount: due }
        PaymentAmountLine { label: "Montant recu"; amount: received }
        PaymentAmountLine { label: "Monnaie a rendre"; amount: change; emphasised: true }
        Button { text: "Valider le paiement"; Layout.fillWidth: true; onClicked: confirmed() }
    }
}
