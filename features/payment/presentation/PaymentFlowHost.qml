import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Orvanel.Payment
import Orvanel.Theme

// Put once over the application's content: opens the end-of-order actions and the
// payment sheet of a session when another screen asks for them.
Item {
    id: host
    property QtObject scope
    anchors.fill: parent

    PaymentFlowHostModel {
        id: hostModel
        scope: host.scope
        onEndOrderActionsRequested: tableId => endOrderSheet.openFor(tableId)
        onPaymentFlowRequested: tableId => host.openPayment(tableId)
    }

    function openPayment(tableId) {
        paymentPopup.tableId = tableId
        paymentPopup.open()
    }

    Popup {
        id: endOrderSheet
        objectName: "endOrderSheet"
        property string tableId
        property var state: ({})
        function openFor(id) { tableId = id; state = hostModel.endOrderState(id); open() }
        modal: true
        width: Math.min(host.width, 520)
        x: (host.width - width) / 2
        y: host.height - height
        // As high as its lines, the hint shown or not, wrapped at the sheet's width: bound,
        // since the column settles after the sheet took its height on opening.
        height: endOrderColumn.implicitHeight + topPadding + bottomPadding
        ColumnLayout {
            id: endOrderColumn
            width: parent.width
            Label { text: "Actions de fin de commande"; font.pixelSize: 20; font.bold: true }
            Button { text: "Paiement"; Layout.fillWidth: true; onClicked: { endOrderSheet.close(); host.openPayment(endOrderSheet.tableId) } }
            Button {
                text: "Creer un devis"
                Layout.fillWidth: true
                enabled: endOrderSheet.state.quoteAllowed === true
                onClicked: { endOrderSheet.close(); hostModel.requestQuote(endOrderSheet.tableId) }
            }
            Label {
                visible: endOrderSheet.state.showQuoteHint === true
                text: "Le devis reste disponible seulement avant tout envoi cuisine/bar."
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
                wrapMode: Text.Wrap
            }
        }
    }

    Popup {
        id: paymentPopup
        objectName: "paymentPopup"
        property string tableId
        modal: true
        padding: 0
        width: host.width
        height: host.height * 0.94
        y: host.height - height
        background: Item {}
        contentItem: Loader {
            active: paymentPopup.opened
            sourceComponent: PaymentFlowSheet {
                model: PaymentFlowSheetModel { scope: host.scope; tableId: paymentPopup.tableId }
                onSnackBar: (message, durationMs, actionLabel) => snack.show(message, durationMs, actionLabel, model)
                onCloseRequested: paymentPopup.close()
            }
        }
    }

    // A popup itself: the payment sheet and its dialogs are popups, and a plain item
    // under them would stay hidden behind their dimming.
    Popup {
        id: snack
        objectName: "paymentSnackBar"
        property var actionModel
        property string actionLabel
        property alias text: snackText.text
        function show(message, durationMs, label, model) {
            snackText.text = message
            actionLabel = label
            actionModel = model
            open()
            if (durationMs > 0) { hideTimer.interval = durationMs; hideTimer.restart() } else hideTimer.stop()
        }
        z: 100
        modal: false
        focus: false
        closePolicy: Popup.NoAutoClose
        padding: 10
        leftPadding: 16
        rightPadding: 16
        width: Math.min(host.width - 32, snackRow.implicitWidth + leftPadding + rightPadding)
        x: (host.width - width) / 2
        // Over the payment sheet, whose dialogs rest on the window's bottom, the message
        // goes to the top: at the bottom it would cover their buttons ("Terminer").
        y: paymentPopup.opened ? 8 : host.height - height - 24
        background: Rectangle { radius: 8; color: AppTheme.light.messageBackground }
        contentItem: RowLayout {
            id: snackRow
            Label { id: snackText; color: "white"; wrapMode: Text.Wrap; Layout.maximumWidth: host.width - 200 }
            Button { visible: snack.actionLabel !== ""; text: snack.actionLabel; onClicked: { if (snack.actionModel) snack.actionModel.dialogs.runSnackBarAction(); snack.close() } }
            Button { text: "\u2715"; flat: true; onClicked: snack.close() }
        }
        Timer { id: hideTimer; onTriggered: snack.close() }
    }
}
