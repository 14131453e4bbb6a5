import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// A row of a settings card: a symbol, a title, a subtitle and an optional trailing text.
ItemDelegate {
    id: infoTile

    property string glyph
    property color glyphColor: AppTheme.light.text
    property string title
    property string subtitle
    property string trailing
    property bool busy: false

    Layout.fillWidth: true
    hoverEnabled: false
    contentItem: RowLayout {
        spacing: 12
        BusyIndicator {
            visible: infoTile.busy
            running: infoTile.busy
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
        }
        Label {
            visible: infoTile.glyph !== "" && !infoTile.busy
            text: infoTile.glyph
            color: infoTile.glyphColor
            font.pixelSize: 22
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                text: infoTile.title
                font.pixelSize: AppTheme.light.titleMedium
                color: AppTheme.light.text
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
            }
            Label {
                visible: text !== ""
                text: infoTile.subtitle
                font.pixelSize: AppTheme.light.bodyMedium
                color: AppTheme.light.secondaryText
                Layout.fillWidth: true
                wrapMode: Text.WrapAnywhere
            }
        }
        Label {
            visible: text !== ""
            text: infoTile.trailing
            font.pixelSize: AppTheme.light.bodyMedium
            font.bold: true
            color: infoTile.glyphColor
        }
    }
}
