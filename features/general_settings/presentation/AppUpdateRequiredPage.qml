import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.GeneralSettings

// Shown in place of the whole application while this build is below the published release:
// the versions, and the way to the download.
Page {
    id: updateRequiredPage

    property var scope

    title: "Mise a jour requise"
    background: Rectangle { color: AppTheme.light.background }

    AppUpdateRequiredPageModel {
        id: requiredModel
        scope: updateRequiredPage.scope
    }

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(card.implicitHeight + 48, height)
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Item {
            width: parent.width
            height: parent.height

            Frame {
                id: card
                anchors.centerIn: parent
                width: Math.min(460, parent.width - 32)
                padding: 24
                background: Rectangle {
                    color: AppTheme.light.surface
                    radius: AppTheme.light.cardRadius
                    border.color: AppTheme.light.outline
                }

                ColumnLayout {
                    width: parent.width
                    spacing: 12

                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: "\u21BB"
                        color: AppTheme.light.error
                        font.pixelSize: 56
                    }
                    Label {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: "Mise a jour requise"
                        font.pixelSize: AppTheme.light.headline
                        font.bold: true
                        color: AppTheme.light.text
                        wrapMode: Text.WordWrap
                    }
                    Label {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: "Cette version du POS est trop ancienne pour continuer a travailler en toute securite."
                        color: AppTheme.light.text
                        wrapMode: Text.WordWrap
                    }
                    Label {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: "Version actuelle : " + requiredModel.currentLabel
                        color: AppTheme.light.text
                    }
                    Label {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        visible: text !== ""
                        text: requiredModel.targetLine
                        color: AppTheme.light.text
                    }
                    Label {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        visible: text !== ""
                        text: requiredModel.notes
                        color: AppTheme.light.secondaryText
                        wrapMode: Text.WordWrap
                    }
                    Label {
                        objectName: "updateMessage"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        visible: text !== ""
                        text: requiredModel.updateMessage
                        color: AppTheme.light.text
                        wrapMode: Text.WordWrap
                    }
                    ProgressBar {
                        Layout.fillWidth: true
                        visible: requiredModel.updateBusy
                        indeterminate: true
                    }
                    Button {
                        objectName: "openCloudLinkButton"
                        Layout.alignment: Qt.AlignHCenter
                        visible: requiredModel.hasDownloadLink
                        flat: true
                        text: "\u2B07 Ouvrir le lien cloud"
                        onClicked: requiredModel.openDownloadLink()
                    }
                    Label {
                        objectName: "noLinkNote"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        visible: !requiredModel.hasDownloadLink
                        text: "Aucun chemin de mise a jour n'est configure pour cet appareil. Contactez un administrateur."
                        color: AppTheme.light.secondaryText
                        wrapMode: Text.WordWrap
                    }
                }
            }
        }
    }
}
