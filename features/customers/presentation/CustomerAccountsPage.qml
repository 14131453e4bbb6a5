import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Kit
import Orvanel.Customers

// "Clients": the accounts with their live balance, searched and filtered, and "Ajouter client".
// customerForm: the account form dialog the application hands over.
Page {
    id: page
    property var scope
    property Component customerForm
    title: "Clients"
    background: Rectangle { color: AppTheme.light.background }

    CustomerAccountsPageModel { id: accounts; scope: page.scope }

    function close() {
        if (page.StackView.view)
            page.StackView.view.pop()
        else
            page.visible = false
    }
    function openCustomer(customerId) {
        const properties = { "scope": page.scope, "customerId": customerId, "customerForm": page.customerForm }
        if (page.StackView.view)
            page.StackView.view.push(Qt.resolvedUrl("CustomerAccountDetailPage.qml"), properties)
        else
            PageKit.pushSettingsPage(Qt.resolvedUrl("CustomerAccountDetailPage.qml"), properties)
    }
    function addCustomer() {
        if (!customerForm)
            return
        const dialog = customerForm.createObject(Overlay.overlay)
        dialog.form.submitted.connect(() => { accounts.addCustomer(dialog.form); dialog.close() })
        dialog.closed.connect(() => dialog.destroy())
        dialog.open()
    }

    header: ToolBar {
        background: Rectangle { color: AppTheme.light.surface }
        RowLayout {
            anchors.fill: parent
            ToolButton { text: "\u2190"; onClicked: page.close() }
            Label { text: page.title; font.pixelSize: AppTheme.light.appBarTitle; font.bold: true; Layout.fillWidth: true }
            ToolButton {
                text: "\u{1F464}+"
                ToolTip.visible: hovered
                ToolTip.text: "Ajouter client"
                onClicked: page.addCustomer()
            }
        }
    }

    BusyIndicator { anchors.centerIn: parent; running: accounts.state === CustomerAccountsPageModel.Loading; visible: running }
    Label {
        anchors.centerIn: parent
        visible: accounts.state === CustomerAccountsPageModel.Error
        text: accounts.errorText
        wrapMode: Text.Wrap
    }

    ListView {
        id: list
        objectName: "customerList"
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8
        visible: accounts.state === CustomerAccountsPageModel.List
        model: accounts.rows
        header: ColumnLayout {
            width: list.width
            spacing: 8
            TextField {
                Layout.fillWidth: true
                placeholderText: "\u{1F50D} Rechercher un client"
                text: accounts.searchText
                onTextEdited: accounts.searchText = text
            }
            RowLayout {
                spacing: 0
                Repeater {
                    model: ["Actifs", "Desactives", "Tous"]
                    Button {
                        required property string modelData
                        required property int index
                        text: modelData
                        checkable: true
                        checked: accounts.visibility === index
                        onClicked: accounts.visibility = index
                    }
                }
            }
            Frame {
                Layout.fillWidth: true
                Layout.bottomMargin: 8
                visible: list.count === 0
                Label { text: accounts.emptyText }
            }
        }
        footer: Item { width: 1; height: 80 }
        delegate: Frame {
            id: card
            required property var model
            // The balance's colour from the theme, and the same at a lower opacity.
            readonly property bool toned: card.model.balanceTone > 0
            readonly property color tone: AppTheme.light.balanceTones[card.model.balanceTone]
            function toneAt(opacity) { return Qt.rgba(tone.r, tone.g, tone.b, opacity) }
            width: list.width
            background: Rectangle {
                radius: 12
                color: card.toned ? card.toneAt(0.08) : AppTheme.light.surface
                border.color: card.toned ? card.toneAt(0.24) : AppTheme.light.divider
            }
            TapHandler { onTapped: page.openCustomer(card.model.id) }
            RowLayout {
                anchors.fill: parent
                spacing: 12
                Rectangle {
                    width: 40; height: 40; radius: 20
                    color: card.toned ? card.toneAt(0.12) : AppTheme.light.inactiveFill
                    Label {
                        anchors.centerIn: parent
                        text: card.model.business ? "\u{1F3E2}" : "\u{1F464}"
                        color: card.toned ? card.tone : AppTheme.light.text
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Label { text: card.model.displayName; font.bold: true; maximumLineCount: 2; elide: Text.ElideRight; wrapMode: Text.Wrap; Layout.fillWidth: true }
                    Label { text: card.model.subtitle; color: AppTheme.light.subtitleText; maximumLineCount: 3; elide: Text.ElideRight; wrapMode: Text.Wrap; Layout.fillWidth: true }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 8
                        visible: card.model.balanceChip !== "" || card.model.inactive
                        Label {
                            visible: card.model.balanceChip !== ""
                            text: card.model.balanceChip
                            color: card.tone
                            font.weight: Font.Black
                            padding: 4; leftPadding: 8; rightPadding: 8
                            background: Rectangle {
                                radius: 10
                                color: card.toneAt(0.10)
                                border.color: card.toneAt(0.35)
                            }
                        }
                        Label {
                            visible: card.model.inactive
                            text: "\u{1F5C4} Desactive"
                            padding: 4; leftPadding: 8; rightPadding: 8
                            background: Rectangle { radius: 10; color: AppTheme.light.searchFill }
                        }
                    }
                }
            }
        }
    }

    RoundButton {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        text: "+ Ajouter client"
        radius: 16
        highlighted: true
        onClicked: page.addCustomer()
    }
}
