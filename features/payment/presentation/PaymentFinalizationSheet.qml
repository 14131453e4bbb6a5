import QtQuick
import QtQuick.Layouts
import QtQuick.Controls

// The paid session: print its note, share it, and close it.
Pane {
    property var model
    readonly property bool closing: model ? model.closing : false
    ColumnLayout {
        anchors.fill: parent
        spacing: 10
        Label { text: "Paiement termine"; font.pixelSize: 20; font.bold: true }
        Button { objectName: "printTicket"; text: "Imprimer ticket"; Layout.fillWidth: true; enabled: !closing; onClicked: model.print() }
        Button { objectName: "shareTicket"; text: "Envoyer ticket"; Layout.fillWidth: true; enabled: !closing; onClicked: model.share() }
        Button {
            objectName: "finishTicket"
            text: model ? model.finishLabel : "Terminer"
            Layout.fillWidth: true
            enabled: !closing
            onClicked: model.finish()
            BusyIndicator { visible: closing; running: visible; width: 20; height: 20; anchors.verticalCenter: parent.verticalCenter; x: 8 }
        }
    }
}
