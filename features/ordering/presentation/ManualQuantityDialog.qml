import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Ordering
import Orvanel.Theme

// "Saisir la quantite": whole numbers; 1000 or more is confirmed by a second submit.
Dialog {
    id: quantityDialog

    property var request
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    background: Rectangle { color: "white"; radius: 22 }
    title: "Saisir la quantite"
    onClosed: if (request) request.dismiss()

    ManualQuantityDialogModel {
        id: quantityModel
        Component.onCompleted: start(quantityDialog.request ? quantityDialog.request.properties.initialQuantity : 0)
        onAccepted: (value) => quantityDialog.request.answer(value)
    }
    Connections {
        target: quantityDialog.request || null
        ignoreUnknownSignals: true
        function onSettled() { quantityDialog.close() }
    }

    ColumnLayout {
        anchors.fill: parent
        TextField {
            id: quantityField
            objectName: "quantityField"
            Layout.fillWidth: true
            placeholderText: "Quantite"
            text: quantityModel.text
            focus: true
            inputMethodHints: Qt.ImhDigitsOnly
            validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
            onTextEdited: quantityModel.text = text
            onActiveFocusChanged: if (activeFocus) selectAll()
            onAccepted: quantityModel.submit()
        }
        Label { text: quantityModel.helperText; color: quantityModel.errorText !== "" ? AppTheme.light.error : AppTheme.light.secondaryText }
    }
    footer: DialogButtonBox {
        Button { text: "Annuler"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole; onClicked: quantityDialog.close() }
        Button { text: quantityModel.submitLabel; onClicked: quantityModel.submit() }
    }
}
