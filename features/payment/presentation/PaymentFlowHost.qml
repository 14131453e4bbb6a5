import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Orvanel.Payment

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
        property string tableId
        property var state: ({})
        function openFor(id) { tableId = id; state = hostModel.endOrderState(id); open() }
        modal: true
        width: Math.min(host.width, 520)
        x: (host.width - width) / 2
        y: host.height - height
        ColumnLayout {
            anchors.fill: parent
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

    Rectangle {
        id: snack
        property var actionModel
        property string actionLabel
        function show(message, durationMs, label, model) {
            snackText.text = message
            actionLabel = label
            actionModel = model
            visible = true
            if (durationMs > 0) { hideTimer.interval = durationMs; hideTimer.restart() } else hideTimer.stop()
        }
        visible: false
        z: 10
        radius: 8
        color: "#1F2937"
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 24 }
        width: Math.min(host.width - 32, snackRow.implicitWidth + 32)
        height: snackRow.implicitHeight + 20
        RowLayout {
            id: snackRow
            anchors.centerIn: parent
            Label { id: snackText; color: "white"; wrapMode: Text.Wrap; Layout.maximumWidth: host.width - 200 }
            Button { visible: snack.actionLabel !== ""; text: snack.actionLabel; onClicked: { if (snack.actionModel) snack.actionModel.runSnackBarAction(); snack.visible = false } }
            Button { text: "\u2715"; flat: true; onClicked: snack.visible = false }
        }
        Timer { id: hideTimer; onTriggered: snack.visible = false }
    }
}
