import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// One staff account: avatar initial, name, e-mail - role - job, "Inactif" chip, chevron.
ItemDelegate {
    id: userCard

    // {uid, initial, title, subtitle, active}
    property var entry: ({})
    readonly property bool inactive: entry.active === false
    readonly property color errorFill: AppTheme.light.errorContainer
    readonly property color errorInk: AppTheme.light.errorContainerText

    Layout.fillWidth: true
    padding: 12
    background: Rectangle {
        color: AppTheme.light.surface
        radius: AppTheme.light.cardRadius
        border.color: AppTheme.light.outline
        border.width: 1
    }

    contentItem: RowLayout {
        spacing: 12
        Rectangle {
            implicitWidth: 40
            implicitHeight: 40
            radius: 20
            color: userCard.inactive ? userCard.errorFill : Qt.rgba(0.06, 0.36, 0.18, 0.12)
            Label {
                anchors.centerIn: parent
                text: userCard.entry.initial || ""
                font.bold: true
                color: userCard.inactive ? userCard.errorInk : AppTheme.light.primary
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                text: userCard.entry.title || ""
                font.bold: true
                color: AppTheme.light.text
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                text: userCard.entry.subtitle || ""
                color: AppTheme.light.secondaryText
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
        Rectangle {
            visible: userCard.inactive
            implicitWidth: chipText.implicitWidth + 16
            implicitHeight: chipText.implicitHeight + 8
            radius: 8
            color: userCard.errorFill
            Label {
                id: chipText
                anchors.centerIn: parent
                text: "Inactif"
                color: userCard.errorInk
                font.pixelSize: AppTheme.light.bodySmall
            }
        }
        Label {
            text: "\u203A"
            font.pixelSize: 22
            color: AppTheme.light.secondaryText
        }
    }
}
