import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Boards
import Orvanel.Theme

// The open takeaway orders: summary, the column of orders with the new-order tile, and
// the preview of the selected one.
Page {
    id: takeawayPage

    property var scope
    readonly property TakeawayPageModel model: takeawayModel

    background: Rectangle { color: AppTheme.light.background }

    TakeawayPageModel {
        id: takeawayModel
        scope: takeawayPage.scope
        layout.availableWidth: workingArea.width
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 16

        ScrollView {
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            ScrollBar.vertical.policy: ScrollBar.AlwaysOff
            Row {
                spacing: 12
                Repeater {
                    model: takeawayModel.summaryChips
                    SummaryChip {
                        required property var model
                        required property int index
                        objectName: "summaryChip" + index
                        glyph: ["\uD83D\uDECD", "\u23F3", "\uD83D\uDCB6"][index]
                        value: model.text
                        tooltip: model.tooltip
                        tone: AppTheme.light.takeawayAccent
                    }
                }
            }
        }

        Item {
            id: workingArea
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                id: orderColumn
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: takeawayModel.layout.columnWidth
                spacing: 10

                AbstractButton {
                    id: newOrderTile
                    objectName: "newTakeawayTile"
                    Layout.fillWidth: true
                    Layout.preferredHeight: takeawayModel.layout.cellSize
                    enabled: !takeawayModel.creating
                    Accessible.name: "Nouvelle commande a emporter"
                    onClicked: takeawayModel.openNewTakeawayOrder()
                    background: Rectangle { radius: 16; color: AppTheme.light.takeawayPanelFill; border.color: AppTheme.light.takeawayBorder }
                    contentItem: Item {
                        Text {
                            anchors.centerIn: parent
                            visible: !takeawayModel.creating
                            text: "\uD83D\uDED2"
                            font.pixelSize: 34
                            color: AppTheme.light.takeawayAccent
                        }
                        BusyIndicator {
                            anchors.centerIn: parent
                            visible: takeawayModel.creating
                            running: visible
                            width: 34
                            height: 34
                        }
                    }
                }

                ListView {
                    objectName: "takeawayList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    spacing: 10
                    model: takeawayModel.cells
                    // Bound to the row's roles, so that a changed field redraws only itself.
                    delegate: TakeawayTile {
                        required property var model
                        width: ListView.view.width
                        cell: model
                        size: takeawayModel.layout.cellSize
                        onTapped: takeawayModel.select(model.id)
                        onDoubleTapped: takeawayModel.openSession(model.id)
                    }
                }
            }

            TicketPreviewCard {
                objectName: "takeawayPreview"
                anchors.left: orderColumn.right
                anchors.leftMargin: 12
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                visible: takeawayModel.selectedId !== ""
                preview: takeawayModel.preview.content
                mode: takeawayModel.preview.mode
                accent: AppTheme.light.takeawayAccent
                accentFill: AppTheme.light.takeawayFill
                idleBorder: AppTheme.light.takeawayBorder
                onModeChosen: (mode) => takeawayModel.preview.setMode(mode)
                onOpenRequested: takeawayModel.preview.open()
            }

            Rectangle {
                anchors.left: orderColumn.right
                anchors.leftMargin: 12
                anchors.right: parent.right
                anchors.top: parent.top
                height: 80
                visible: takeawayModel.selectedId === ""
                radius: 18
                color: AppTheme.light.surface
                border.color: AppTheme.light.takeawayBorder
                Label {
                    anchors.centerIn: parent
                    text: "Aucune commande a emporter ouverte."
                    font.pixelSize: 16
                }
            }
        }
    }
}
