import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Boards

// The open takeaway orders: summary, the column of orders with the new-order tile, and
// the preview of the selected one.
Page {
    id: takeawayPage

    property var scope
    readonly property TakeawayPageModel model: takeawayModel

    background: Rectangle { color: "#F6F7F9" }

    TakeawayPageModel {
        id: takeawayModel
        scope: takeawayPage.scope
        availableWidth: workingArea.width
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
                        required property var modelData
                        required property int index
                        objectName: "summaryChip" + index
                        glyph: ["\uD83D\uDECD", "\u23F3", "\uD83D\uDCB6"][index]
                        value: modelData.text
                        tooltip: modelData.tooltip
                        tone: "#B6531E"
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
                width: takeawayModel.columnWidth
                spacing: 10

                AbstractButton {
                    id: newOrderTile
                    objectName: "newTakeawayTile"
                    Layout.fillWidth: true
                    Layout.preferredHeight: takeawayModel.cellSize
                    enabled: !takeawayModel.creating
                    Accessible.name: "Nouvelle commande a emporter"
                    onClicked: takeawayModel.openNewTakeawayOrder()
                    background: Rectangle { radius: 16; color: "#F6E7DA"; border.color: "#E6C7AE" }
                    contentItem: Item {
                        Text {
                            anchors.centerIn: parent
                            visible: !takeawayModel.creating
                            text: "\uD83D\uDED2"
                            font.pixelSize: 34
                            color: "#B6531E"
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
                    model: takeawayModel.cellRows
                    delegate: TakeawayTile {
                        required property var row
                        width: ListView.view.width
                        cell: row
                        size: takeawayModel.cellSize
                        onTapped: takeawayModel.select(row.id)
                        onDoubleTapped: takeawayModel.openSession(row.id)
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
                preview: takeawayModel.preview
                mode: takeawayModel.previewMode
                accent: "#B6531E"
                accentFill: "#FFF1E5"
                idleBorder: "#E6C7AE"
                onModeChosen: (mode) => takeawayModel.setPreviewMode(mode)
                onOpenRequested: takeawayModel.openSelected()
            }

            Rectangle {
                anchors.left: orderColumn.right
                anchors.leftMargin: 12
                anchors.right: parent.right
                anchors.top: parent.top
                height: 80
                visible: takeawayModel.selectedId === ""
                radius: 18
                color: "#FFFFFF"
                border.color: "#E6C7AE"
                Label {
                    anchors.centerIn: parent
                    text: "Aucune commande a emporter ouverte."
                    font.pixelSize: 16
                }
            }
        }
    }
}
