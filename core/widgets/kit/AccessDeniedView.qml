import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// The whole body of a page that the current role may not use.
Item {
    id: accessDenied

    property string message

    Frame {
        anchors.centerIn: parent
        width: Math.min(420, parent.width - 32)
        padding: 24
        background: Rectangle {
            color: AppTheme.light.surface
            radius: AppTheme.light.cardRadius
            border.color: AppTheme.light.outline
            border.width: 1
        }

        ColumnLayout {
            width: parent.width
            spacing: 12

            Label {
                text: "\uD83D\uDD12"
                font.pixelSize: 48
                color: AppTheme.light.warning
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                text: "Accès limité"
                font.pixelSize: AppTheme.light.titleLarge
                font.bold: true
                color: AppTheme.light.text
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            Label {
                text: accessDenied.message
                font.pixelSize: AppTheme.light.bodyMedium
                color: AppTheme.light.text
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                Layout.fillWidth: true
            }
        }
    }
}
