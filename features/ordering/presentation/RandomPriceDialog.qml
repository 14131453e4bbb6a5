import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// The price of an article typed at order time.
Dialog {
    id: priceDialog

    property var request
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    background: Rectangle { color: "white"; radius: 22 }
    title: request ? request.properties.title : ""
    onClosed: if (request) request.dismiss()

    Connections {
        target: priceDialog.request || null
        ignoreUnknownSignals: true
        function onSettled() { priceDialog.close() }
    }

    ColumnLayout {
        anchors.fill: parent
        Label { text: priceDialog.request ? priceDialog.request.properties.quantityText : "" }
        Label { text: priceDialog.request ? priceDialog.request.properties.fieldLabel : "" }
        TextField {
            id: priceField
            objectName: "priceField"
            Layout.fillWidth: true
            placeholderText: "Exemple : 12,50"
            focus: true
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            onTextEdited: priceDialog.request.clearError()
            onAccepted: priceDialog.request.answer(text)
        }
        Label {
            visible: !!priceDialog.request && priceDialog.request.errorText !== ""
            text: priceDialog.request ? priceDialog.request.errorText : ""
            color: AppTheme.light.error
        }
    }
    footer: DialogButtonBox {
        Button { text: "Annuler"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole; onClicked: priceDialog.close() }
        Button { text: "Valider"; onClicked: priceDialog.request.answer(priceField.text) }
    }
}
