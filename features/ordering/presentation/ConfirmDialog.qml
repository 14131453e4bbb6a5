import QtQuick
import QtQuick.Controls

// A question with two answers.
Dialog {
    id: confirmDialog

    property var request
    property string rejectText: "Annuler"
    property string acceptText: "OK"
    property var rejectValue: false
    property var acceptValue: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    background: Rectangle { color: "white"; radius: 22 }
    title: request ? request.properties.title : ""
    onClosed: if (request) request.dismiss()

    Connections {
        target: confirmDialog.request || null
        ignoreUnknownSignals: true
        function onSettled() { confirmDialog.close() }
    }

    Label {
        width: 420
        wrapMode: Text.Wrap
        text: confirmDialog.request ? confirmDialog.request.properties.text : ""
    }
    footer: DialogButtonBox {
        Button { text: confirmDialog.rejectText; onClicked: confirmDialog.request.answer(confirmDialog.rejectValue) }
        Button { text: confirmDialog.acceptText; onClicked: confirmDialog.request.answer(confirmDialog.acceptValue) }
    }
}
