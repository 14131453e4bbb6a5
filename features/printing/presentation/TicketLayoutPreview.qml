import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// A paper of ticket lines, each {text, centered, pixelSize, weight}, in a monospace font.
Rectangle {
    id: ticketPreview

    property var lines: []
    property int paperWidth: 360

    Layout.alignment: Qt.AlignHCenter
    implicitWidth: paperWidth
    implicitHeight: previewColumn.implicitHeight + 24
    color: "white"
    border.color: AppTheme.light.paperBorder

    Column {
        id: previewColumn
        objectName: "previewLines"
        x: 12
        y: 12
        width: ticketPreview.paperWidth - 24
        Repeater {
            model: ticketPreview.lines
            delegate: Text {
                required property var modelData
                width: previewColumn.width
                text: modelData.text
                horizontalAlignment: modelData.centered ? Text.AlignHCenter : Text.AlignLeft
                font.family: "monospace"
                font.pixelSize: modelData.pixelSize
                font.weight: modelData.weight
                color: "black"
                wrapMode: Text.WrapAnywhere
            }
        }
    }
}
