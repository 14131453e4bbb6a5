import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Customers
import Orvanel.Theme
import Orvanel.Kit

// "Encaisser" on an account: the sheet, the dialogs its flow waits on, and the receipt
// actions once the credit is stored. The model decides; this only shows and answers.
Item {
    id: host
    property CustomerCollectionModel model
    readonly property alias sheet: sheetPopup
    readonly property alias dialog: dialogPopup
    readonly property alias receipt: receiptPopup
    // The payment screens' cash sheets (banknote and coin grid, change), loaded by address: the
    // payment screens stand in an area this one does not import. A sheet that cannot be loaded
    // gives way to the plain fields below.
    property url cashReceivedSheet: "qrc:/qt/qml/Orvanel/Payment/CashReceivedAmountSheet.qml"
    property url cashChangeSheet: "qrc:/qt/qml/Orvanel/Payment/CashChangeSheet.qml"
    anchors.fill: parent

    Connections {
        target: host.model
        function onChanged() {
            if (host.model.open && !sheetPopup.visible) { note.text = ""; sheetPopup.open() }
            if (!host.model.open && sheetPopup.visible) sheetPopup.close()
        }
    }
    Connections {
        target: host.model ? host.model.dialogs : null
        function onDialogRequested(kind, args) { dialogPopup.show(kind, args) }
    }
    Connections {
        target: host.model ? host.model.receipt : null
        function onRequested(amountLine) { receiptPopup.amountLine = amountLine; receiptPopup.open() }
    }

    Popup {
        id: sheetPopup
        objectName: "collectionSheet"
        parent: Overlay.overlay
        modal: true
        padding: 0
        width: parent ? Math.min(parent.width, 720) : 0
        height: parent ? parent.height * 0.92 : 0
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? parent.height - height : 0
        background: Rectangle { radius: 28; color: AppTheme.light.sheetBackground }
        onClosed: if (host.model && host.model.open) host.model.close()

        contentItem: Flickable {
            clip: true
            contentHeight: cards.implicitHeight + 32
            ColumnLayout {
                id: cards
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 12
                Frame {
                    Layout.fillWidth: true
                    background: Rectangle { radius: 16; color: "white"; border.color: AppTheme.light.paymentBorder }
                    ColumnLayout {
                        anchors.fill: parent
                        Label { text: "Encaisser compte client"; font.pixelSize: 20; font.bold: true; Layout.fillWidth: true; elide: Text.ElideRight }
                        RowLayout {
                            Layout.fillWidth: true
                            Label { text: host.model ? host.model.amountLabel : ""; Layout.fillWidth: true; elide: Text.ElideRight }
                            Label { objectName: "collectionAmount"; text: host.model ? host.model.amountText : ""; font.pixelSize: 22; font.weight: Font.ExtraBold }
                        }
                        TextArea {
                            id: note
                            objectName: "collectionNote"
                            Layout.fillWidth: true
                            Layout.maximumHeight: 72
                            placeholderText: "Note optionnelle"
                            wrapMode: TextArea.Wrap
                        }
                    }
                }
                Frame {
                    id: tilesCard
                    Layout.fillWidth: true
                    background: Rectangle { radius: 16; color: "white"; border.color: AppTheme.light.paymentBorder }
                    readonly property real tileWidth: Math.max(126, Math.min(260, availableWidth / 2 - 10))
                    ColumnLayout {
                        anchors.fill: parent
                        spacing: 10
                        ActionTile {
                            objectName: "settleTile"
                            Layout.fillWidth: true
                            primary: true
                            glyph: "\u2714"
                            title: "Solder"
                            subtitle: host.model ? host.model.settleSubtitle : ""
                            enabled: host.model !== null && host.model.canSettle && !host.model.busy
                            onClicked: host.model.settle(note.text)
                        }
                        Flow {
                            Layout.fillWidth: true
                            spacing: 10
                            ActionTile {
                                objectName: "keyboardTile"
                                width: tilesCard.tileWidth
                                glyph: "\u2328"
                                title: "Clavier"
                                subtitle: "Montant libre"
                                enabled: host.model !== null && !host.model.busy
                                onClicked: host.model.keyboard(note.text)
                            }
                            ActionTile {
                                objectName: "closeTile"
                                width: tilesCard.tileWidth
                                glyph: "\u2715"
                                title: "Fermer"
                                subtitle: "Annuler"
                                onClicked: host.model.close()
                            }
                        }
                    }
                }
            }
        }
    }

    // The dialog the flow waits on; closing it any other way answers "dismissed".
    Popup {
        id: dialogPopup
        objectName: "collectionDialog"
        parent: Overlay.overlay
        property int kind: CustomerCollectionDialogChannel.None
        property var args: ({})
        property bool answered: false
        function show(newKind, newArgs) {
            answered = true
            close()
            kind = CustomerCollectionDialogChannel.None
            args = newArgs
            kind = newKind
            answered = false
            open()
        }
        function reply(value) { answered = true; close(); host.model.dialogs.answer(value) }
        onClosed: if (!answered && host.model) host.model.dialogs.dismiss()
        modal: true
        focus: true
        padding: 16
        width: parent ? Math.min(parent.width - 32, 480) : 0
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? Math.max(16, (parent.height - height) / 2) : 0
        // As high as its dialog, at most the window: each dialog is a frame whose body (the
        // banknote grid) scrolls while its actions stay in view.
        height: parent ? Math.min(implicitHeight, parent.height - 32) : implicitHeight
        contentItem: Loader {
            id: dialogLoader
            focus: true
            sourceComponent: {
                switch (dialogPopup.kind) {
                case CustomerCollectionDialogChannel.Method: return methodView
                case CustomerCollectionDialogChannel.Amount: return amountView
                case CustomerCollectionDialogChannel.CashReceived: return cashReceivedView
                case CustomerCollectionDialogChannel.CashChange: return cashChangeView
                case CustomerCollectionDialogChannel.Suspicious: return suspiciousView
                default: return emptyView
                }
            }
        }
    }

    Component { id: emptyView; Item {} }
    Component {
        id: methodView
        DialogFrame {
            header: Label { text: "Moyen de paiement"; font.pixelSize: 20; font.bold: true }
            GridLayout {
                columns: 2
                columnSpacing: 10
                rowSpacing: 10
                Layout.fillWidth: true
                Repeater {
                    model: dialogPopup.args.methods
                    Button {
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        text: modelData.label
                        font.bold: true
                        onClicked: dialogPopup.reply(index)
                    }
                }
            }
        }
    }
    Component {
        id: amountView
        DialogFrame {
            header: Label { text: dialogPopup.args.title; font.bold: true }
            TextField { id: amountField; objectName: "amountField"; text: dialogPopup.args.text; placeholderText: "0.00"; inputMethodHints: Qt.ImhFormattedNumbersOnly; focus: true; Layout.fillWidth: true; onAccepted: dialogPopup.reply(amountField.text) }
            actions: RowLayout {
                Button { text: "Annuler"; onClicked: dialogPopup.close() }
                Button { text: "OK"; onClicked: dialogPopup.reply(amountField.text) }
            }
        }
    }
    Component {
        id: cashReceivedView
        Loader {
            id: receivedLoader
            objectName: "sharedCashReceived"
            Component.onCompleted: setSource(host.cashReceivedSheet,
                                             { "initialReceived": dialogPopup.args.amount, "due": dialogPopup.args.amount })
            onStatusChanged: if (status === Loader.Error) sourceComponent = plainCashReceivedView
            focus: true
            Connections {
                target: receivedLoader.item
                ignoreUnknownSignals: true
                function onConfirmed(received) { dialogPopup.reply(Number(received).toFixed(2)) }
            }
        }
    }
    Component {
        id: plainCashReceivedView
        DialogFrame {
            header: Label { text: "Montant recu"; font.pixelSize: 20; font.bold: true }
            AmountRow { label: "A encaisser"; amount: dialogPopup.args.amount }
            Label { text: "Montant recu en especes" }
            TextField { id: receivedField; objectName: "receivedField"; text: dialogPopup.args.text; placeholderText: "0.00"; inputMethodHints: Qt.ImhFormattedNumbersOnly; focus: true; Layout.fillWidth: true }
            actions: RowLayout {
                Button { text: "Annuler"; onClicked: dialogPopup.close() }
                Button { text: "Valider"; highlighted: true; onClicked: dialogPopup.reply(receivedField.text) }
            }
        }
    }
    Component {
        id: cashChangeView
        Loader {
            id: changeLoader
            objectName: "sharedCashChange"
            Component.onCompleted: setSource(host.cashChangeSheet, { "change": dialogPopup.args.change,
                                                                     "received": dialogPopup.args.received,
                                                                     "due": dialogPopup.args.amount })
            onStatusChanged: if (status === Loader.Error) sourceComponent = plainCashChangeView
            focus: true
            Connections {
                target: changeLoader.item
                ignoreUnknownSignals: true
                function onConfirmed() { dialogPopup.reply(true) }
            }
        }
    }
    Component {
        id: plainCashChangeView
        DialogFrame {
            header: Label { text: "Rendu monnaie"; font.pixelSize: 20; font.bold: true }
            AmountRow { label: "Total a payer"; amount: dialogPopup.args.amount }
            AmountRow { label: "Montant recu"; amount: dialogPopup.args.received }
            AmountRow { objectName: "changeRow"; label: "Monnaie a rendre"; amount: dialogPopup.args.change; emphasised: true }
            actions: Button { text: "Valider le paiement"; Layout.fillWidth: true; onClicked: dialogPopup.reply(true) }
        }
    }
    Component {
        id: suspiciousView
        DialogFrame {
            header: Label { text: "Verifier le montant"; font.pixelSize: 20; font.bold: true }
            Label { text: dialogPopup.args.text; wrapMode: Text.Wrap; Layout.fillWidth: true }
            actions: RowLayout {
                Layout.alignment: Qt.AlignRight
                Button { text: "Corriger"; onClicked: dialogPopup.close() }
                Button { text: "Confirmer"; highlighted: true; onClicked: dialogPopup.reply(true) }
            }
        }
    }

    Popup {
        id: receiptPopup
        objectName: "receiptSheet"
        parent: Overlay.overlay
        property string amountLine
        modal: true
        padding: 16
        width: parent ? Math.min(parent.width, 520) : 0
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? parent.height - height : 0
        background: Rectangle { radius: 20; color: "white" }
        contentItem: ColumnLayout {
            spacing: 10
            Rectangle { Layout.alignment: Qt.AlignHCenter; implicitWidth: 40; implicitHeight: 4; radius: 2; color: AppTheme.light.sheetHandle }
            Label { text: "Encaissement enregistre"; font.pixelSize: 20; font.bold: true }
            Label { text: receiptPopup.amountLine; Layout.fillWidth: true; wrapMode: Text.Wrap }
            Button {
                text: "\u{1F4E4} Envoyer recu"
                highlighted: true
                Layout.fillWidth: true
                onClicked: { receiptPopup.close(); host.model.receipt.share() }
            }
            Button {
                text: "\u{1F5A8} Imprimer recu"
                flat: false
                Layout.fillWidth: true
                onClicked: { receiptPopup.close(); host.model.receipt.print() }
            }
        }
    }

    component AmountRow: RowLayout {
        property string label
        property real amount: 0
        property bool emphasised: false
        Layout.fillWidth: true
        Label { text: label; Layout.fillWidth: true; elide: Text.ElideRight }
        Label { text: Number(amount).toFixed(2) + " EUR"; font.pixelSize: emphasised ? 22 : 16; font.bold: true }
    }

    // Greens while it can be tapped, greys when not; the primary one lays out in a row.
    component ActionTile: AbstractButton {
        id: tile
        property bool primary: false
        property string glyph
        property string title
        property string subtitle
        readonly property color ink: enabled ? AppTheme.light.accountText : AppTheme.light.disabledInk
        implicitHeight: primary ? 64 : 84
        padding: 10
        background: Rectangle {
            radius: 14
            color: tile.enabled ? (tile.primary ? AppTheme.light.accountPrimaryFill : AppTheme.light.accountFill) : AppTheme.light.inactiveFill
            border.color: tile.enabled ? AppTheme.light.accountBorder : AppTheme.light.divider
        }
        contentItem: Item {
            RowLayout {
                visible: tile.primary
                anchors.fill: parent
                Label { text: tile.glyph; color: tile.ink; font.pixelSize: 20 }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Label { text: tile.title; color: tile.ink; font.bold: true; elide: Text.ElideRight; Layout.fillWidth: true }
                    Label { text: tile.subtitle; color: tile.ink; elide: Text.ElideRight; Layout.fillWidth: true }
                }
                Label { text: "\u2192"; color: tile.ink; font.pixelSize: 20 }
            }
            ColumnLayout {
                visible: !tile.primary
                anchors.fill: parent
                spacing: 0
                Label { text: tile.glyph; color: tile.ink; font.pixelSize: 18; Layout.alignment: Qt.AlignHCenter }
                Label { text: tile.title; color: tile.ink; font.bold: true; elide: Text.ElideRight; horizontalAlignment: Text.AlignHCenter; Layout.fillWidth: true }
                Label { text: tile.subtitle; color: tile.ink; elide: Text.ElideRight; horizontalAlignment: Text.AlignHCenter; Layout.fillWidth: true }
            }
        }
    }
}
