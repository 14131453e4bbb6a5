import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// A plain card with a bold title over a line of text.
Frame {
    id: infoCard

    property string title
    property string text

    Layout.fillWidth: true
    padding: 16
    background: Rectangle {
        color: AppTheme.light.surface
        radius: AppTheme.light.cardRadius
        border.color: AppTheme.light.outline
        border.width: 1
    }

    ColumnLayout {
        width: parent.width
        spacing: 4
        Label {
            text: infoCard.title
            font.bold: true
            font.pixelSize: AppTheme.light.titleMedium
            color: AppTheme.light.text
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
        }
        Label {
            text: infoCard.text
            font.pixelSize: AppTheme.light.bodyMedium
            color: AppTheme.light.text
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
        }
    }
}
