import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Boards
import Orvanel.Theme

// The delivery detail of one order: state, a tick for every line to hand over, and the
// confirmation or the check.
Rectangle {
    id: deliveryDetail

    property var scope
    property alias orderId: detailModel.orderId
    property bool closable: false
    readonly property DeliveryDetailModel model: detailModel
    signal closeRequested()

    radius: 18
    color: AppTheme.light.surface
    border.color: AppTheme.light.deliveryBorder

    function chipGlyph(icon) {
        switch (icon) {
        case "payments": return "\uD83D\uDCB6"
        case "lock": return "\uD83D\uDD12"
        case "lockOpen": return "\uD83D\uDD13"
        default: return "\u2194"
        }
    }

    DeliveryDetailModel {
        id: detailModel
        scope: deliveryDetail.scope
        onCloseRequiredDialogRequested: closeRequiredDialog.open()
    }

    readonly property var detail: detailModel.detail

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12
        visible: deliveryDetail.detail.title !== undefined

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label { Layout.fillWidth: true; text: deliveryDetail.detail.title || ""; font.pixelSize: 20; font.weight: Font.Black; elide: Text.ElideRight }
                Label { Layout.fillWidth: true; text: deliveryDetail.detail.subtitle || ""; color: AppTheme.light.detailText; elide: Text.ElideRight }
            }
            Rectangle {
                readonly property color tone: AppTheme.toneColor(deliveryDetail.detail.status)
                implicitWidth: pillText.implicitWidth + 20
                implicitHeight: 30
                radius: 15
                color: Qt.rgba(tone.r, tone.g, tone.b, 0.12)
                border.color: Qt.rgba(tone.r, tone.g, tone.b, 0.35)
                Label { id: pillText; anchors.centerIn: parent; text: deliveryDetail.detail.pillText || ""; color: parent.tone; font.weight: Font.Bold }
            }
            ToolButton {
                visible: deliveryDetail.closable
                text: "\u2715"
                ToolTip.visible: hovered
                ToolTip.text: "Fermer"
                onClicked: deliveryDetail.closeRequested()
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: deliveryDetail.detail.chips || []
                Rectangle {
                    required property var modelData
                    readonly property color tone: AppTheme.toneColor(modelData.tone)
                    width: infoRow.implicitWidth + 20
                    height: 30
                    radius: 15
                    color: Qt.rgba(tone.r, tone.g, tone.b, 0.12)
                    Row {
                        id: infoRow
                        anchors.centerIn: parent
                        spacing: 6
                        Text { text: deliveryDetail.chipGlyph(modelData.icon); font.pixelSize: 13 }
                        Text { text: modelData.text; color: parent.parent.tone; font.pixelSize: 13; font.weight: Font.DemiBold }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Button { font.capitalization: Font.MixedCase; Layout.fillWidth: true; Layout.preferredWidth: 1; text: "Tout cocher"; flat: false; onClicked: detailModel.setAll(true) }
            Button { font.capitalization: Font.MixedCase; Layout.fillWidth: true; Layout.preferredWidth: 1; text: "Tout retirer"; onClicked: detailModel.setAll(false) }
        }

        ListView {
            objectName: "deliveryLines"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 8
            model: deliveryDetail.detail.lines || []
            delegate: Rectangle {
                required property var modelData
                width: ListView.view.width
                height: 58
                radius: 12
                color: modelData.ticked ? AppTheme.light.tickedLineFill : AppTheme.light.surface
                border.color: AppTheme.light.deliveryBorder
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 8
                    CheckBox {
                        objectName: "tick_" + modelData.id
                        checked: modelData.ticked
                        enabled: deliveryDetail.detail.ticksEnabled === true
                        onToggled: detailModel.toggleLine(modelData.id, checked)
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label { Layout.fillWidth: true; text: modelData.name; font.weight: Font.Bold; elide: Text.ElideRight }
                        Label { text: modelData.quantityText; color: AppTheme.light.detailText }
                    }
                    Label { text: modelData.totalText; font.weight: Font.DemiBold }
                }
            }
        }

        AbstractButton {
            id: mainButton
            objectName: "deliveryMainButton"
            Layout.fillWidth: true
            implicitHeight: 50
            readonly property bool confirmForm: deliveryDetail.detail.confirmForm === true
            text: deliveryDetail.detail.mainLabel || ""
            onClicked: detailModel.pressMain()
            background: Rectangle { radius: 14; color: mainButton.confirmForm ? AppTheme.light.deliveryAccent : AppTheme.light.attention }
            contentItem: Item {
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    Text { text: mainButton.confirmForm ? "\uD83D\uDE9A" : "\u26A0"; color: AppTheme.light.textOnFilled; font.pixelSize: 17 }
                    Text { text: mainButton.text; color: AppTheme.light.textOnFilled; font.pixelSize: 15; font.weight: Font.Bold }
                }
            }
        }
    }

    Dialog {
        id: closeRequiredDialog
        objectName: "closeRequiredDialog"
        title: "Commande non cloturee"
        width: 420
        modal: true
        anchors.centerIn: Overlay.overlay
        contentItem: Label { text: "Veuillez cloturer la commande avant de confirmer la livraison."; wrapMode: Text.Wrap }
        footer: DialogButtonBox {
            Button { font.capitalization: Font.MixedCase; text: "Annuler"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            Button { font.capitalization: Font.MixedCase;
                text: "\u2197 Aller vers la commande"
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: detailModel.openOrder()
    }
}
