import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Users

// "QR invitation": the code to scan by the person who is present, and its text form.
Dialog {
    id: qrDialogView

    property InviteQrDialogModel dialogModel

    title: "QR invitation"
    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(320, (parent ? parent.width : 320) - 32)
    height: Math.min(implicitHeight, (parent ? parent.height : implicitHeight) - 32)

    background: Rectangle {
        color: AppTheme.light.surface
        radius: AppTheme.light.dialogRadius
    }

    contentItem: Flickable {
        id: qrScroll
        clip: true
        contentWidth: width
        contentHeight: qrColumn.implicitHeight
        implicitHeight: qrColumn.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { }

        ColumnLayout {
            id: qrColumn
            width: qrScroll.width
            spacing: 12

            Label {
                text: qrDialogView.dialogModel ? qrDialogView.dialogModel.restaurantLine : ""
                font.bold: true
                font.pixelSize: AppTheme.light.titleMedium
                color: AppTheme.light.text
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
            }
            Label {
                text: "A scanner uniquement par la personne presente."
                color: AppTheme.light.text
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
            }
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 220
                implicitHeight: 220
                color: "white"
                radius: 12
                border.color: AppTheme.light.outline
                border.width: 1
                QrCodeItem {
                    objectName: "inviteQrCode"
                    anchors.fill: parent
                    payload: qrDialogView.dialogModel ? qrDialogView.dialogModel.payload : ""
                    margin: 10
                    Accessible.role: Accessible.Graphic
                    Accessible.name: "QR code invitation restaurant"
                }
            }
            TextEdit {
                text: qrDialogView.dialogModel ? qrDialogView.dialogModel.inviteCode : ""
                readOnly: true
                selectByMouse: true
                font.bold: true
                font.pixelSize: AppTheme.light.titleMedium
                color: AppTheme.light.text
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                text: "Le QR contient l UID admin, le code temporaire et le nom du restaurant. Apres le scan, une demande apparait ici pour completer la fiche et choisir le role."
                font.pixelSize: AppTheme.light.bodySmall
                color: AppTheme.light.secondaryText
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
            }
        }
    }

    footer: DialogButtonBox {
        Button {
            text: "Copier code"
            flat: true
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: qrDialogView.dialogModel.copyCode()
        }
        Button {
            text: "Fermer"
            flat: true
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}
