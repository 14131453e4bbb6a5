import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Customers

// "Devis": every quote of the restaurant, newest first, with export, duplicate, reopen,
// history and, for managers, the statuses and delete.
Page {
    id: page
    property var scope
    title: "Devis"
    background: Rectangle { color: AppTheme.light.background }

    QuotesPageModel {
        id: quotesModel
        scope: page.scope
        onExportSheetRequested: sheet => exportComponent.createObject(page, { model: sheet }).open()
        onDetailsRequested: quoteId => { detailsDialog.details = quotesModel.details(quoteId); detailsDialog.open() }
        onDeleteConfirmationRequested: (quoteId, text) => { deleteDialog.quoteId = quoteId; deleteDialog.text = text; deleteDialog.open() }
    }

    function close() {
        if (page.StackView.view)
            page.StackView.view.pop()
        else
            page.visible = false
    }

    header: ToolBar {
        background: Rectangle { color: AppTheme.light.surface }
        RowLayout {
            anchors.fill: parent
            ToolButton { text: "\u2190"; onClicked: page.close() }
            Label { text: page.title; font.pixelSize: AppTheme.light.appBarTitle; font.bold: true; Layout.fillWidth: true }
        }
    }

    BusyIndicator { anchors.centerIn: parent; running: quotesModel.state === QuotesPageModel.Loading; visible: running }
    Label {
        anchors.fill: parent
        anchors.margins: 16
        visible: quotesModel.state === QuotesPageModel.Error || quotesModel.state === QuotesPageModel.Empty
        text: quotesModel.state === QuotesPageModel.Error ? quotesModel.errorText : "Aucun devis pour le moment."
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
    }

    ListView {
        id: list
        objectName: "quotesList"
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8
        visible: quotesModel.state === QuotesPageModel.List
        model: quotesModel.list.rows
        // Older quotes come a page at a time, as the list reaches its end.
        onAtYEndChanged: if (atYEnd && count > 0 && quotesModel.list.hasMore) quotesModel.list.loadMore()
        delegate: ItemDelegate {
            id: tile
            required property var model
            width: list.width
            background: Rectangle { radius: 12; color: AppTheme.light.surface; border.color: AppTheme.light.divider }
            onClicked: quotesModel.runMenu(tile.model.id, QuotesPageModel.Details)
            contentItem: RowLayout {
                spacing: 12
                Rectangle {
                    width: 40; height: 40; radius: 20; color: AppTheme.light.accountFill
                    Label { anchors.centerIn: parent; text: tile.model.statusIcon }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Label { text: tile.model.title; font.bold: true }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 8
                        Repeater {
                            model: [tile.model.statusIcon + " " + tile.model.statusLabel,
                                    tile.model.repriseText ? "\u{1F552} " + tile.model.repriseText : "",
                                    tile.model.duplicated ? "\u{1F4CB} Duplique" : ""].filter(t => t !== "")
                            delegate: Label {
                                required property string modelData
                                text: modelData
                                padding: 4
                                leftPadding: 8
                                rightPadding: 8
                                background: Rectangle { radius: 10; color: AppTheme.light.searchFill }
                            }
                        }
                    }
                    Label { text: tile.model.summary; color: AppTheme.light.subtitleText }
                }
                ToolButton {
                    text: "\u22EE"
                    onClicked: { quoteMenu.quoteId = tile.model.id; quoteMenu.popup() }
                }
            }
        }
    }

    Menu {
        id: quoteMenu
        objectName: "quoteMenu"
        property string quoteId
        Instantiator {
            model: quotesModel.menuEntries
            delegate: MenuItem {
                id: entry
                required property var model
                readonly property bool divider: model.divider === true
                text: divider ? "" : model.label
                enabled: !divider
                height: divider ? 9 : implicitHeight
                // One content for both kinds: a null content item would draw no label at all.
                contentItem: Item {
                    implicitWidth: entryLabel.implicitWidth
                    implicitHeight: entryLabel.implicitHeight
                    Label {
                        id: entryLabel
                        anchors.verticalCenter: parent.verticalCenter
                        visible: !entry.divider
                        text: entry.text
                        font: entry.font
                    }
                    Rectangle {
                        visible: entry.divider
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        height: 1
                        color: AppTheme.light.divider
                    }
                }
                onTriggered: quotesModel.runMenu(quoteMenu.quoteId, model.action)
            }
            onObjectAdded: (index, object) => quoteMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => quoteMenu.removeItem(object)
        }
    }

    Dialog {
        id: detailsDialog
        objectName: "quoteDetailsDialog"
        property var details: ({})
        title: details.title || ""
        width: Math.min(page.width - 32, 520)
        anchors.centerIn: Overlay.overlay
        modal: true
        footer: DialogButtonBox { Button { text: "Fermer"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole } }
        contentItem: ScrollView {
            clip: true
            implicitHeight: Math.min(detailsColumn.implicitHeight, 480)
            ColumnLayout {
                id: detailsColumn
                width: detailsDialog.availableWidth
                Repeater { model: detailsDialog.details.lines || []; Label { required property string modelData; text: modelData; wrapMode: Text.Wrap; Layout.fillWidth: true } }
                Item { implicitHeight: 6 }
                Label { text: "Historique des reprises"; font.bold: true }
                Label {
                    visible: (detailsDialog.details.history || []).length === 0
                    text: "Aucune commande generee depuis ce devis."
                }
                Repeater {
                    model: detailsDialog.details.history || []
                    RowLayout {
                        required property var modelData
                        Label { text: "\u{1F6CD}" }
                        ColumnLayout {
                            Label { text: modelData.title }
                            Label { text: modelData.subtitle; color: AppTheme.light.subtitleText }
                        }
                    }
                }
            }
        }
    }

    Dialog {
        id: deleteDialog
        objectName: "quoteDeleteDialog"
        property string quoteId
        property alias text: deleteText.text
        title: "Supprimer le devis ?"
        width: Math.min(page.width - 32, 420)
        anchors.centerIn: Overlay.overlay
        modal: true
        contentItem: Label { id: deleteText; wrapMode: Text.Wrap }
        footer: DialogButtonBox {
            Button { text: "Annuler"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            Button { text: "Supprimer"; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted: quotesModel.confirmDelete(quoteId)
    }

    Component {
        id: exportComponent
        QuoteExportSheet { onClosed: destroy() }
    }
}
