import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// A row of the detail panel: a tinted icon, a title, lines below it, a note at the right.
RowLayout {
    id: infoRow

    property string icon
    property color tone: AppTheme.light.captionText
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
                color: AppTheme.light.captionText
                font.pixelSize: 12
                wrapMode: Text.WrapAnywhere
                Layout.fillWidth: true
            }
        }
    }
    Label { visible: infoRow.trailing !== ""; text: infoRow.trailing; color: AppTheme.light.detailText }
    TapHandler { onTapped: infoRow.tapped() }
}
