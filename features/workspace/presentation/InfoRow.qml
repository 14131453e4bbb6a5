import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A row of the detail panel: a tinted icon, a title, lines below it, a note at the right.
RowLayout {
    id: infoRow

    property string icon
    property color tone: "#667085"
    property string title
    property var lines: []
    property string trailing
    signal tapped()

    spacing: 10

    Label { visible: infoRow.icon !== ""; text: infoRow.icon; color: infoRow.tone; font.pixelSize: 16 }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 1
        Label { text: infoRow.title; font.bold: true; wrapMode: Text.WordWrap; Layout.fillWidth: true }
        Repeater {
            model: infoRow.lines
            Label {
                required property string modelData
                text: modelData
                color: "#667085"
                font.pixelSize: 12
                wrapMode: Text.WrapAnywhere
                Layout.fillWidth: true
            }
        }
    }
    Label { visible: infoRow.trailing !== ""; text: infoRow.trailing; color: "#475467" }
    TapHandler { onTapped: infoRow.tapped() }
}
