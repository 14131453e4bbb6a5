import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// An active invitation: its code, a way to show its QR again and "Annuler".
Frame {
    id: inviteCard

    // {inviteCode, title, subtitle}
    property var entry: ({})
    signal showQrRequested()
    signal cancelRequested()

    Layout.fillWidth: true
    padding: 12
    background: Rectangle {
        color: AppTheme.light.surface
        radius: AppTheme.light.cardRadius
        border.color: AppTheme.light.outline
        border.width: 1
    }

    RowLayout {
        width: parent.width
        spacing: 8
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                text: inviteCard.entry.title || ""
                font.bold: true
                color: AppTheme.light.text
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
            }
            Label {
                text: inviteCard.entry.subtitle || ""
                color: AppTheme.light.secondaryText
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
            }
        }
        ToolButton {
            text: "\u25A6"
            font.pixelSize: 20
            ToolTip.visible: hovered
            ToolTip.text: "Afficher le QR invitation"
            Accessible.name: "Afficher le QR invitation"
            onClicked: inviteCard.showQrRequested()
        }
        Button {
            text: "Annuler"
            flat: true
            onClicked: inviteCard.cancelRequested()
        }
    }
}
