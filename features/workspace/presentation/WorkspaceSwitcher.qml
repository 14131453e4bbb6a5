import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// The switch between the cash workspace and the tickets workspace.
Rectangle {
    id: switcher

    required property var pageModel

    implicitHeight: column.implicitHeight + 24
    radius: 16
    color: "white"
    border.color: AppTheme.light.panelBorder

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 8

        Label { visible: !switcher.pageModel.compact; text: "Espace Tickets"; font.bold: true; font.pixelSize: 18 }
        Label { visible: !switcher.pageModel.compact; text: switcher.pageModel.cash.toCollectLabel; color: AppTheme.light.detailText }
        Flow {
            visible: !switcher.pageModel.compact
            Layout.fillWidth: true
            spacing: 10
            ActionButton {
                objectName: "cashWorkspaceButton"
                filled: switcher.pageModel.workspace === 0
                text: "Encaissement"
                onClicked: switcher.pageModel.setWorkspace(0)
            }
            ActionButton {
                objectName: "ticketsWorkspaceButton"
                filled: switcher.pageModel.workspace === 1
                text: switcher.pageModel.list.buttonLabel
                onClicked: switcher.pageModel.setWorkspace(1)
            }
        }
        RowLayout {
            visible: switcher.pageModel.compact
            Layout.fillWidth: true
            spacing: 10
            ActionButton {
                objectName: "compactCashButton"
                Layout.fillWidth: true
                filled: switcher.pageModel.workspace === 0
                text: "Encaisser"
                onClicked: switcher.pageModel.setWorkspace(0)
            }
            ActionButton {
                objectName: "compactTicketsButton"
                Layout.fillWidth: true
                filled: switcher.pageModel.workspace === 1
                text: switcher.pageModel.list.buttonLabel
                onClicked: switcher.pageModel.setWorkspace(1)
            }
        }
    }
}
