import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// One text to enter: "Annuler" or "Enregistrer".
Dialog {
    id: textDialog

    property var request
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    background: Rectangle { color: "white"; radius: 22 }
    title: request ? request.properties.title : ""
    onClosed: if (request) request.dismiss()

    Connections {
        target: textDialog.request || null
        ignoreUnknownSignals: true
        function onSettled() { textDialog.close() }
    }

    ColumnLayout {
        anchors.fill: parent
        Label { text: textDialog.request ? textDialog.request.properties.label : "" }
        TextField {
            id: textField
            Layout.preferredWidth: 360
            text: textDialog.request ? textDialog.request.properties.value : ""
            placeholderText: textDialog.request && textDialog.request.properties.hint ? textDialog.request.properties.hint : ""
            inputMethodHints: textDialog.request && textDialog.request.properties.phone ? Qt.ImhDialableCharactersOnly : Qt.ImhNone
            focus: true
            onTextEdited: textDialog.request.clearError()
            onAccepted: textDialog.request.answer(text)
        }
        Label {
            visible: !!textDialog.request && textDialog.request.errorText !== ""
            text: textDialog.request ? textDialog.request.errorText : ""
            color: AppTheme.light.error
        }
    }
    footer: DialogButtonBox {
        Button { text: "Annuler"; onClicked: textDialog.close() }
        Button { text: "Enregistrer"; onClicked: textDialog.request.answer(textField.text) }
    }
}
