import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// The bottom sheet of a card's "Message": the active templates, then "Personnalisé".
Drawer {
    id: smsSheet

    property var choices: ({})
    signal templateChosen(int index)
    signal customChosen()

    edge: Qt.BottomEdge
    width: parent ? parent.width : 400
    height: Math.min(sheetColumn.implicitHeight + 32, parent ? parent.height * 0.8 : 600)
    parent: Overlay.overlay

    ColumnLayout {
        id: sheetColumn
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 40
            implicitHeight: 4
            radius: 2
            color: AppTheme.light.sheetHandle
        }
        Label {
            text: smsSheet.choices.title || ""
            font.bold: true
            font.pixelSize: 18
            color: AppTheme.light.text
        }
        Label {
            text: "Variables : {nom}, {date}, {heure}, {personnes}, {restaurant}"
            color: AppTheme.light.secondaryText
        }
        Label {
            Layout.fillWidth: true
            visible: smsSheet.choices.autoMessagesEnabled === false
            text: "Messages automatiques désactivés : seuls les messages personnalisés sont disponibles."
            wrapMode: Text.Wrap
            padding: 10
            color: AppTheme.light.secondaryText
            background: Rectangle { radius: 8; color: AppTheme.light.actionFill }
        }
        Repeater {
            model: smsSheet.choices.templates || []
            delegate: ItemDelegate {
                required property var modelData
                required property int index
                Layout.fillWidth: true
                contentItem: ColumnLayout {
                    Label { text: "💬 " + modelData.title; font.bold: true }
                    Label {
                        Layout.fillWidth: true
                        text: modelData.preview
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        wrapMode: Text.Wrap
                        color: AppTheme.light.secondaryText
                    }
                }
                onClicked: {
                    smsSheet.close()
                    smsSheet.templateChosen(index)
                }
            }
        }
        ColumnLayout {
            visible: smsSheet.choices.autoMessagesEnabled === true && (smsSheet.choices.templates || []).length === 0
            Label { text: "ℹ Aucun modèle actif"; font.bold: true }
            Label { text: "Activez un modèle dans Réglages → Réservations."; color: AppTheme.light.secondaryText }
        }
        ItemDelegate {
            Layout.fillWidth: true
            text: "✎ Personnalisé"
            onClicked: {
                smsSheet.close()
                smsSheet.customChosen()
            }
        }
    }
}
