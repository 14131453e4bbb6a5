import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// One line of the "Effets actuels" card.
RowLayout {
    id: statusTile

    property string icon: "\u2713"
    property string title
    property string text

    Layout.fillWidth: true
    spacing: 12
    Label { text: statusTile.icon; color: AppTheme.light.text }
    ColumnLayout {
        Layout.fillWidth: true
        Label { text: statusTile.title; font.bold: true; color: AppTheme.light.text }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: statusTile.text
            color: AppTheme.light.text
        }
    }
}
