import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Orvanel.Payment

// The payment sheet of one session: summary and tiles side by side from 840 pixels,
// one column below. The dialogs the payment core asks for open in one popup.
PaymentFlowShell {
    id: sheet
    property PaymentFlowSheetModel model
    readonly property bool wide: width >= 840
    readonly property alias dialogPopup: dialogPopupItem
    signal snackBar(string message, int durationMs, string actionLabel)
    signal closeRequested()

    Label {
        anchors.centerIn: parent
        visible: !sheet.model || !sheet.model.found
        text: "Commande introuvable."
    }

    Flickable {
        anchors.fill: parent
        visible: sheet.model && sheet.model.found
        contentHeight: layout.implicitHeight
        clip: true
        GridLayout {
            id: layout
            objectName: "paymentLayout"
            width: parent.width
            columns: sheet.wide ? 2 : 1
            columnSpacing: 16
            rowSpacing: 14
            PaymentSummaryPanel {
                objectName: "summaryPanel"
                Layout.fillWidth: true
                Layout.preferredWidth: sheet.wide ? 5 : 1
                Layout.alignment: Qt.AlignTop
                rows: sheet.model ? sheet.model.summaryRows : []
                chips: sheet.model ? sheet.model.chips : []
            }
            PaymentActionsPanel {
                objectName: "actionsPanel"
                Layout.fillWidth: true
                Layout.preferredWidth: sheet.wide ? 4 : 1
                Layout.alignment: Qt.AlignTop
                tiles: sheet.model ? sheet.model.tiles : []
                onTileTapped: kind => sheet.model.runTile(kind)
            }
        }
    }

    Connections {
        target: sheet.model
        function onCloseRequested() { sheet.closeRequested() }
    }
    Connections {
        target: sheet.model ? sheet.model.dialogs : null
        function onDialogRequested(kind, args) { dialogPopupItem.show(kind, args) }
        function onSnackBarRequested(message, durationMs, actionLabel) { sheet.snackBar(message, durationMs, actionLabel) }
    }
    Component.onDestruction: if (model) model.close()

    PaymentDialogPopup {
        id: dialogPopupItem
        // Placed on the sheet itself, not inside its padding: its bottom is the sheet's.
        parent: sheet
        sheetModel: sheet.model
        width: Math.min(sheet.width, 720)
        height: Math.min(sheet.height - 16, implicitHeight)
        x: (sheet.width - width) / 2
        y: sheet.height - height
    }
}
