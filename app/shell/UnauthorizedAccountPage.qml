import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Shell

// Shown to a signed-in account whose session the access rules refuse.
Page {
    id: unauthorizedPage

    property var scope

    background: Rectangle { color: AppTheme.light.background }

    UnauthorizedAccountModel {
        id: unauthorizedModel
        scope: unauthorizedPage.scope
    }

    Frame {
        anchors.centerIn: parent
        width: Math.min(520, unauthorizedPage.width - 32)
        padding: 24
        background: Rectangle {
            color: AppTheme.light.surface
            radius: AppTheme.light.cardRadius
            border.color: AppTheme.light.outline
        }

        ColumnLayout {
            width: parent.width
            spacing: 8

            Label {
                text: "\uD83D\uDD12"
                font.pixelSize: 48
                color: AppTheme.light.warning
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                text: "Compte non autorise"
                font.pixelSize: AppTheme.light.headline
                font.weight: Font.ExtraBold
                color: AppTheme.light.text
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                text: unauthorizedModel.reason
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                color: AppTheme.light.text
                Layout.fillWidth: true
            }
            Label {
                text: "Verifications utiles"
                font.pixelSize: AppTheme.light.titleMedium
                font.bold: true
                color: AppTheme.light.text
                Layout.topMargin: 8
            }
            Repeater {
                model: [unauthorizedModel.activeRestaurantLine, unauthorizedModel.emailLine,
                    unauthorizedModel.uidLine, unauthorizedModel.profileRestaurantLine,
                    unauthorizedModel.profileRoleLine, unauthorizedModel.activeAccountLine]
                Label {
                    required property string modelData
                    text: modelData
                    color: AppTheme.light.secondaryText
                    wrapMode: Text.WrapAnywhere
                    Layout.fillWidth: true
                }
            }
            Button {
                objectName: "unauthorizedSignOutButton"
                highlighted: true
                text: "Se deconnecter"
                onClicked: unauthorizedModel.signOut()
                Layout.fillWidth: true
                Layout.topMargin: 8
            }
        }
    }
}
