import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Boards
import Orvanel.Theme

// The takeaway orders to hand over: header with counts and filters, the list, and the
// detail beside it on a wide window or in a sheet on a narrow one.
Page {
    id: deliveryPage

    property var scope
    readonly property DeliveryPageModel model: deliveryModel

    background: Rectangle { color: AppTheme.light.background }

    DeliveryPageModel {
        id: deliveryModel
        scope: deliveryPage.scope
        availableWidth: workingArea.width
        onDetailSheetRequested: (orderId) => { sheetDetail.orderId = orderId; detailSheet.open() }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 14

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: headerColumn.implicitHeight + 28
            radius: 18
            color: AppTheme.light.surface
            border.color: AppTheme.light.deliveryBorder
            ColumnLayout {
                id: headerColumn
                anchors.fill: parent
                anchors.margins: 14
                spacing: 10
                RowLayout {
                    spacing: 12
                    Rectangle {
                        width: 44; height: 44; radius: 12; color: AppTheme.light.deliverySelectedFill
                        Text { anchors.centerIn: parent; text: "\uD83D\uDE9A"; font.pixelSize: 22 }
                    }
                    ColumnLayout {
                        spacing: 0
                        Label { text: "Livrer"; font.pixelSize: 20; font.weight: Font.Bold }
                        Label { objectName: "deliveryCountLine"; text: deliveryModel.countLine; color: AppTheme.light.detailText }
                    }
                }
                Repeater {
                    model: [
                        [{ label: "A livrer", glyph: "\u231B" }, { label: "Livrees", glyph: "\u2705" }, { label: "Toutes", glyph: "\u2630" }],
                        [{ label: "Aujourd hui", glyph: "\uD83D\uDCC5" }, { label: "Toutes dates", glyph: "\uD83D\uDCC6" }]
                    ]
                    ScrollView {
                        id: segmentRow
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        implicitHeight: 40
                        ScrollBar.vertical.policy: ScrollBar.AlwaysOff
                        Row {
                            spacing: 0
                            Repeater {
                                model: segmentRow.modelData
                                Button { font.capitalization: Font.MixedCase;
                                    required property var modelData
                                    required property int index
                                    readonly property int current: segmentRow.index === 0 ? deliveryModel.statusFilter
                                                                                          : deliveryModel.dateFilter
                                    text: modelData.glyph + " " + modelData.label
                                    checkable: true
                                    highlighted: checked
                                    checked: current === index
                                    onClicked: {
                                        if (segmentRow.index === 0)
                                            deliveryModel.statusFilter = index
                                        else
                                            deliveryModel.dateFilter = index
                                        checked = Qt.binding(() => current === index)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        Item {
            id: workingArea
            Layout.fillWidth: true
            Layout.fillHeight: true

            Item {
                id: listArea
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: deliveryModel.wide ? 230 : parent.width

                ListView {
                    id: deliveryList
                    objectName: "deliveryList"
                    anchors.fill: parent
                    clip: true
                    spacing: 10
                    visible: count > 0
                    model: deliveryModel.orders
                    delegate: Rectangle {
                        id: entry
                        // The row's roles: a changed field redraws only itself.
                        required property var model
                        readonly property var order: model
                        width: ListView.view.width
                        implicitHeight: entryColumn.implicitHeight + 20
                        radius: 14
                        color: order.selected ? AppTheme.light.deliverySelectedFill : AppTheme.light.surface
                        border.color: order.selected ? AppTheme.light.deliveryAccent : AppTheme.light.deliveryBorder
                        border.width: order.selected ? 2 : 1
                        MouseArea { anchors.fill: parent; onClicked: deliveryModel.select(entry.order.id) }
                        ColumnLayout {
                            id: entryColumn
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.margins: 10
                            spacing: 4
                            RowLayout {
                                Layout.fillWidth: true
                                Label { Layout.fillWidth: true; text: entry.order.title; font.weight: Font.Bold; color: AppTheme.light.deliveryAccent; elide: Text.ElideRight }
                                Rectangle { width: 12; height: 12; radius: 6; color: AppTheme.toneColor(entry.order.status) }
                            }
                            Label { text: entry.order.countText; color: AppTheme.light.detailText }
                            Row {
                                spacing: 6
                                Repeater {
                                    model: entry.order.chips
                                    Rectangle {
                                        required property var modelData
                                        readonly property color tone: AppTheme.toneColor(modelData.tone)
                                        width: miniText.implicitWidth + 14
                                        height: 22
                                        radius: 11
                                        color: Qt.rgba(tone.r, tone.g, tone.b, 0.12)
                                        Label { id: miniText; anchors.centerIn: parent; text: modelData.text; color: parent.tone; font.pixelSize: 12; font.weight: Font.DemiBold }
                                    }
                                }
                            }
                        }
                    }
                }

                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    height: 70
                    visible: deliveryList.count === 0
                    radius: 14
                    color: AppTheme.light.deliveryFill
                    Label { anchors.centerIn: parent; text: "Aucune livraison" }
                }
            }

            DeliveryDetail {
                objectName: "deliveryDetail"
                visible: deliveryModel.wide && deliveryModel.selectedId !== ""
                anchors.left: listArea.right
                anchors.leftMargin: 14
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                scope: deliveryPage.scope
                orderId: deliveryModel.selectedId
            }

            Rectangle {
                visible: deliveryModel.wide && deliveryModel.selectedId === ""
                anchors.left: listArea.right
                anchors.leftMargin: 14
                anchors.right: parent.right
                anchors.top: parent.top
                height: 90
                radius: 14
                color: AppTheme.light.deliveryFill
                Label { anchors.centerIn: parent; text: "Aucune commande a livrer pour ce filtre." }
            }
        }
    }

    Drawer {
        id: detailSheet
        objectName: "deliverySheet"
        edge: Qt.BottomEdge
        modal: true
        width: deliveryPage.width
        height: deliveryPage.height * 0.92 + 8
        background: Item {}
        DeliveryDetail {
            id: sheetDetail
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            anchors.bottomMargin: 8
            scope: deliveryPage.scope
            closable: true
            onCloseRequested: detailSheet.close()
        }
    }
}
