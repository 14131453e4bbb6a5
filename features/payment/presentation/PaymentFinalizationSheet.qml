import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Orvanel.Kit

// The paid session: print its note, share it, and close it.
Pane {
    property var model
    readonly property bool closing: model ? model.closing : false
    padding: 0
    contentItem: DialogFrame {
        spacing: 10
        header: Label { text: "Paiement termine"; font.pixelSize: 20; font.bold: true }
        actions: [
            Button { objectName: "printTicket"; text: "Imprimer ticket"; Layout.fillWidth: true; enabled: !closing; onClicked: model.print() },
            Button { objectName: "shareTicket"; text: "Envoyer ticket"; Layout.fillWidth: true; enabled: !closing; onClicked: model.share() },
            Button {
                objectName: "finishTicket"
                text: model ? model.finishLabel : "Terminer"
                Layout.fillWidth: true
                enabled: !closing
                onClicked: model.finish()
                BusyIndicator { visible: closing; running: visible; width: 20; height: 20; anchors.verticalCenter: parent.verticalCenter; x: 8 }
            }
        ]
    }
}
