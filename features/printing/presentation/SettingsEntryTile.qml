import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// One entry of a settings list: icon, title, subtitle and a forward chevron.
ItemDelegate {
    id: entryTile

    property string glyph
    property string title
    property string subtitle

    Layout.fillWidth: true
    contentItem: RowLayout {
        spacing: 12
        Label {
            visible: entryTile.glyph !== ""
            text: entryTile.glyph
            font.pixelSize: 24
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                text: entryTile.title
                font.pixelSize: AppTheme.light.titleMedium
                font.bold: true
                color: AppTheme.light.text
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
            }
            Label {
                text: entryTile.subtitle
                font.pixelSize: AppTheme.light.bodyMedium
                color: AppTheme.light.secondaryText
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
            }
        }
        Label {
            text: "\u203A"
            font.pixelSize: 24
            color: AppTheme.light.secondaryText
        }
    }
}
