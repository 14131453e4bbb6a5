import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Customers

// One customer account: summary, actions and its five tabs.
// customerForm: the account form dialog the application hands over.
Page {
    id: page
    property var scope
    property string customerId
    property Component customerForm
    title: detail.title
    background: Rectangle { color: AppTheme.light.background }

    CustomerAccountDetailPageModel {
        id: detail
        scope: page.scope
        customerId: page.customerId
    }
    Connections { target: detail.actions; function onCloseRequested() { page.close() } }

    function close() {
        if (page.StackView.view)
            page.StackView.view.pop()
        else
            page.visible = false
    }
    function editCustomer() {
        if (!customerForm)
            return
        const dialog = customerForm.createObject(Overlay.overlay)
        detail.actions.fillEditForm(dialog.form)
        dialog.form.submitted.connect(() => { detail.actions.editCustomer(dialog.form); dialog.close() })
        dialog.closed.connect(() => dialog.destroy())
        dialog.open()
    }
    // "Encaisser": the collection sheet, with the balance.
    function collect() { detail.actions.collect() }
    function openTicket(movementId) {
        const dialog = ticketDialog.createObject(Overlay.overlay, { details: detail.tickets.ticketDetails(movementId), movementId: movementId })
        dialog.closed.connect(() => dialog.destroy())
        dialog.open()
        return dialog
    }

    function openCorrection(movementId) {
        const dialog = correctionDialog.createObject(Overlay.overlay, { correction: detail.movements.creditCorrection(movementId) })
        dialog.submit = (amountText, reason) => detail.movements.correctCredit(movementId, amountText, reason)
        dialog.closed.connect(() => dialog.destroy())
        dialog.open()
    }

    CustomerAccountPaymentSheet { objectName: "collection"; model: detail.collection }

    Component { id: correctionDialog; CustomerCreditCorrectionDialog { } }

    Component {
        id: ticketDialog
        CustomerTicketDetailsDialog { onShareRequested: movementId => detail.tickets.shareTicket(movementId) }
    }

    Dialog {
        id: confirm
        objectName: "customerConfirmDialog"
        property bool reactivating: false
        function ask(reactivate) {
            reactivating = reactivate
            confirmText.text = detail.title + (reactivate ? " sera de nouveau propose pour les nouveaux comptes."
                                                          : " ne sera plus propose dans les nouveaux comptes.")
            open()
        }
        anchors.centerIn: Overlay.overlay
        width: Math.min(420, page.width - 32)
        modal: true
        title: reactivating ? "Reactiver le client ?" : "Desactiver le client ?"
        // Written when it opens, as the account is then.
        contentItem: Label { id: confirmText; wrapMode: Text.Wrap }
        footer: DialogButtonBox {
            Button { text: "Annuler"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            Button {
                text: confirm.reactivating ? "Reactiver" : "Desactiver"
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: reactivating ? detail.actions.reactivate() : detail.actions.deactivate()
    }

    header: ToolBar {
        background: Rectangle { color: AppTheme.light.surface }
        RowLayout {
            anchors.fill: parent
            ToolButton { text: "\u2190"; onClicked: page.close() }
            Label {
                text: page.title
                font.pixelSize: AppTheme.light.appBarTitle
                font.bold: true
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            ToolButton { text: "Modifier"; onClicked: page.editCustomer() }
            ToolButton {
                objectName: "activeToggle"
                text: detail.active ? "Desactiver" : "Reactiver"
                onClicked: confirm.ask(!detail.active)
            }
        }
    }

    BusyIndicator { anchors.centerIn: parent; running: detail.state === CustomerAccountDetailPageModel.Loading; visible: running }
    Label {
        anchors.centerIn: parent
        width: parent.width - 32
        horizontalAlignment: Text.AlignHCenter
        visible: detail.state === CustomerAccountDetailPageModel.Error
        text: detail.errorText
        wrapMode: Text.Wrap
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12
        visible: detail.state === CustomerAccountDetailPageModel.Data

        Frame {
            Layout.fillWidth: true
            background: Rectangle { radius: 12; color: AppTheme.light.surface; border.color: AppTheme.light.divider }
            GridLayout {
                anchors.fill: parent
                columns: 2
                Label { text: "Situation du compte"; font.bold: true; Layout.columnSpan: 2 }
                Label { text: "Debit"; Layout.fillWidth: true }
                Label { text: detail.figures.debitText }
                Label { text: "Credit"; Layout.fillWidth: true }
                Label { text: detail.figures.creditText }
                Label { text: "Solde restant du"; font.bold: true; Layout.fillWidth: true }
                Label { objectName: "balanceText"; text: detail.figures.balanceText; font.bold: true; font.pixelSize: 20 }
            }
        }
        Label {
            objectName: "inactiveBanner"
            visible: !detail.active
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            padding: 12
            color: AppTheme.light.errorBannerText
            text: "\u{1F5C4} Client desactive : historique consultable, nouveaux mouvements bloques."
            background: Rectangle { radius: 12; color: AppTheme.light.errorBannerFill }
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Button { objectName: "collectButton"; text: "Encaisser"; highlighted: true; enabled: detail.active; onClicked: page.collect() }
            Button { text: "Envoyer releve"; onClicked: detail.actions.shareStatement() }
            Button { objectName: "printStatement"; text: "Imprimer releve"; onClicked: detail.actions.printStatement() }
        }
        TabBar {
            id: tabs
            objectName: "detailTabs"
            Layout.fillWidth: true
            clip: true
            Repeater {
                model: ["Situation", "Sur compte", "Regles", "Reglements", "Journal"]
                TabButton { required property string modelData; text: modelData; width: implicitWidth }
            }
        }
        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: tabs.currentIndex
            DetailList {
                model: detail.figures.situation
                emptyText: ""
                delegate: Frame {
                    required property var model
                    width: ListView.view.width
                    RowLayout {
                        anchors.fill: parent
                        Label { text: model.icon }
                        Label { text: model.text; wrapMode: Text.Wrap; Layout.fillWidth: true }
                    }
                }
            }
            DetailList { model: detail.tickets.open; emptyText: "Aucun ticket sur compte."; delegate: ticketRow }
            DetailList { model: detail.tickets.settled; emptyText: "Aucun ticket regle."; delegate: ticketRow }
            DetailList {
                model: detail.movements.credits
                emptyText: "Aucun reglement."
                delegate: MovementRow { onClicked: if (movement.correctable) page.openCorrection(movement.id) }
            }
            DetailList { model: detail.movements.journal; emptyText: "Aucun mouvement."; delegate: MovementRow { } }
        }
    }

    Component {
        id: ticketRow
        ItemDelegate {
            required property var model
            readonly property var ticket: model
            width: ListView.view.width
            onClicked: page.openTicket(ticket.id)
            contentItem: RowLayout {
                Label { text: ticket.open ? "\u23F3" : "\u2714"; color: ticket.open ? AppTheme.light.warning : AppTheme.light.success }
                ColumnLayout {
                    Layout.fillWidth: true
                    Label { text: ticket.title; font.bold: true; elide: Text.ElideRight; Layout.fillWidth: true }
                    Label { text: ticket.subtitle; wrapMode: Text.Wrap; color: AppTheme.light.subtitleText; Layout.fillWidth: true }
                }
                Label { text: "\u203A" }
            }
        }
    }

    component DetailList: ListView {
        property string emptyText
        clip: true
        spacing: 6
        // Older movements come a page at a time, as the list reaches its end.
        onAtYEndChanged: if (atYEnd && count > 0 && detail.movements.hasMore) detail.movements.loadMore()
        Label {
            anchors.centerIn: parent
            visible: parent.count === 0 && parent.emptyText !== ""
            text: parent.emptyText
        }
    }

    component MovementRow: ItemDelegate {
        required property var model
        readonly property var movement: model
        width: ListView.view.width
        contentItem: RowLayout {
            Rectangle {
                implicitWidth: 36; implicitHeight: 36; radius: 18
                color: movement.credit ? AppTheme.light.creditFill : AppTheme.light.debitFill
                Label {
                    anchors.centerIn: parent
                    text: movement.credit ? "\u2198" : "\u2197"
                    color: movement.credit ? AppTheme.light.creditText : AppTheme.light.debitText
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Label { text: movement.title; font.bold: true; elide: Text.ElideRight; Layout.fillWidth: true }
                Label { text: movement.subtitle; wrapMode: Text.Wrap; color: AppTheme.light.subtitleText; Layout.fillWidth: true }
            }
            Label { text: movement.amount; font.pixelSize: 16 }
        }
    }
}
