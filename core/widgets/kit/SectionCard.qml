import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// A titled card of a settings page; children are laid out in order below the divider.
Item {
    id: sectionCard

    property string title
    property string subtitle
    default property alias content: body.data

    implicitWidth: frame.implicitWidth
    implicitHeight: frame.implicitHeight + 16

    Frame {
        id: frame
        width: parent.width
        padding: 16
        background: Rectangle {
            color: AppTheme.light.surface
            radius: AppTheme.light.cardRadius
            border.color: AppTheme.light.outline
            border.width: 1
        }

        ColumnLayout {
            width: parent.width
            spacing: 8

            Label {
                text: sectionCard.title
                font.pixelSize: AppTheme.light.titleLarge
                font.bold: true
                color: AppTheme.light.text
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
            }
            Label {
                text: sectionCard.subtitle
                font.pixelSize: AppTheme.light.bodyMedium
                color: AppTheme.light.text
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: AppTheme.light.outline
            }
            ColumnLayout {
                id: body
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignLeft
            }
        }
    }
}
