import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// An entry of the settings page: glyph, title, subtitle and a trailing mark or buttons.
ItemDelegate {
    id: entryRow

    property string glyph
    property string title
    property string subtitle
    property string trailing
    default property alias actions: trailingActions.data

    Layout.fillWidth: true
    contentItem: RowLayout {
        spacing: 12
        Label { visible: entryRow.glyph !== ""; text: entryRow.glyph; font.pixelSize: 20 }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: entryRow.title
                wrapMode: Text.WordWrap
                color: AppTheme.light.text
                font.pixelSize: AppTheme.light.bodyMedium + 1
            }
            Label {
                Layout.fillWidth: true
                visible: entryRow.subtitle !== ""
                text: entryRow.subtitle
                wrapMode: Text.WordWrap
                color: AppTheme.light.secondaryText
            }
        }
        RowLayout { id: trailingActions; spacing: 4 }
        Label { visible: entryRow.trailing !== ""; text: entryRow.trailing; font.pixelSize: 20; color: AppTheme.light.secondaryText }
    }
}
