import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One ticket put on a customer account; it changes nothing.
Dialog {
    id: dialog
    objectName: "ticketDetailsDialog"
    property var details: ({})
    property int index: -1
    signal shareRequested(int index)

    anchors.centerIn: Overlay.overlay
    width: Math.min(520, (parent ? parent.width : 520) - 32)
    modal: true
    title: details.title || ""
    Label {
        width: dialog.availableWidth
        wrapMode: Text.Wrap
        text: dialog.details.text || ""
    }
    footer: DialogButtonBox {
        Button { text: "Partager"; onClicked: dialog.shareRequested(dialog.index) }
        Button { text: "Fermer"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
    }
}
