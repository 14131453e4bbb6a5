import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Changes the amount of one payment, with a mandatory reason; the page stores it.
Dialog {
    id: dialog
    objectName: "creditCorrectionDialog"
    // {current, amount} of the payment.
    property var correction: ({})
    // Answers whether the typed amount was taken (false leaves the dialog open).
    property var submit: (amountText, reason) => true

    anchors.centerIn: Overlay.overlay
    width: Math.min(420, (parent ? parent.width : 420) - 32)
    modal: true
    title: "Corriger le reglement"
    onOpened: reasonField.forceActiveFocus()

    ColumnLayout {
        width: dialog.availableWidth
        Label { text: dialog.correction.current || ""; Layout.fillWidth: true; wrapMode: Text.Wrap }
        Label { text: "Montant correct" }
        TextField {
            id: amountField
            objectName: "correctionAmount"
            Layout.fillWidth: true
            text: dialog.correction.amount || ""
            placeholderText: "Exemple : 53,80"
            inputMethodHints: Qt.ImhFormattedNumbersOnly
        }
        Label { text: "Cause de correction" }
        TextField {
            id: reasonField
            objectName: "correctionReason"
            Layout.fillWidth: true
            placeholderText: "Erreur de saisie obligatoire"
        }
    }
    footer: DialogButtonBox {
        Button { text: "Annuler"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
        Button {
            objectName: "saveCorrection"
            text: "Enregistrer correction"
            enabled: reasonField.text.trim() !== ""
            onClicked: if (dialog.submit(amountField.text, reasonField.text)) dialog.close()
        }
    }
}
