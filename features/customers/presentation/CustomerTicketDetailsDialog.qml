import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// One ticket put on a customer account, with its order when this device lists it; it
// changes nothing.
Dialog {
    id: dialog
    objectName: "ticketDetailsDialog"
    property var details: ({})
    property string movementId
    signal shareRequested(string movementId)

    anchors.centerIn: Overlay.overlay
    width: Math.min(520, (parent ? parent.width : 520) - 32)
    height: parent ? Math.min(implicitHeight, parent.height - 32) : implicitHeight
    modal: true
    title: details.title || ""

    // The content item itself: a plain child keeps its own size, and a scroll view whose
    // width follows its content drew nothing.
    contentItem: ScrollView {
        id: scroller
        contentWidth: availableWidth
        implicitHeight: orderColumn.implicitHeight
        clip: true
        ColumnLayout {
            id: orderColumn
            width: scroller.availableWidth
            spacing: 8
            Label {
                visible: dialog.details.hasOrder !== true
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: dialog.details.text || ""
            }
            Flow {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: dialog.details.chips || []
                    Label {
                        required property var modelData
                        text: modelData.icon + " " + modelData.text
                        padding: 6
                        background: Rectangle { radius: 12; color: AppTheme.light.summaryFill }
                    }
                }
            }
            Repeater {
                model: dialog.details.lines || []
                ColumnLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 2
                    RowLayout {
                        Layout.fillWidth: true
                        Label { text: modelData.title; font.bold: true; wrapMode: Text.Wrap; Layout.fillWidth: true }
                        Label { text: modelData.amount }
                    }
                    Repeater {
                        model: modelData.extras
                        Label {
                            required property string modelData
                            text: modelData
                            color: AppTheme.light.subtitleText
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                }
            }
            Rectangle { visible: dialog.details.hasOrder === true; Layout.fillWidth: true; implicitHeight: 1; color: AppTheme.light.divider }
            Repeater {
                model: dialog.details.amounts || []
                RowLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    Label { text: modelData.label; font.bold: modelData.emphasised; Layout.fillWidth: true; wrapMode: Text.Wrap }
                    Label { text: modelData.amount; font.bold: modelData.emphasised; font.pixelSize: modelData.emphasised ? 18 : 14 }
                }
            }
            Label {
                visible: (dialog.details.payments || []).length > 0
                text: "Paiements"
                font.bold: true
            }
            Repeater {
                model: dialog.details.payments || []
                Label {
                    required property string modelData
                    text: modelData
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }
    }

    footer: DialogButtonBox {
        Button { text: "\u{1F4E4} Partager"; onClicked: dialog.shareRequested(dialog.movementId) }
        Button { text: "Fermer"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
    }
}
