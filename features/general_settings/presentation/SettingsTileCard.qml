import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// A card holding one settings row: a round symbol, a title, a subtitle and a chevron.
ItemDelegate {
    id: tileCard

    property string glyph
    property string title
    property string subtitle

    Layout.fillWidth: true
    padding: 12
    background: Rectangle {
        color: tileCard.down ? AppTheme.light.background : AppTheme.light.surface
        radius: AppTheme.light.cardRadius
        border.color: AppTheme.light.outline
        border.width: 1
    }
    contentItem: RowLayout {
        spacing: 16
        Rectangle {
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            radius: 20
            color: AppTheme.light.background
            Label {
                anchors.centerIn: parent
                text: tileCard.glyph
                font.pixelSize: 20
                color: AppTheme.light.primary
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: tileCard.title
                font.pixelSize: AppTheme.light.titleMedium
                color: AppTheme.light.text
                wrapMode: Text.WordWrap
            }
            Label {
                Layout.fillWidth: true
                text: tileCard.subtitle
                font.pixelSize: AppTheme.light.bodyMedium
                color: AppTheme.light.secondaryText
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
