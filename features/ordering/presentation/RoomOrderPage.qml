import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQml.Models
import Orvanel.Theme
import Orvanel.Ordering

// The order page of one session: header chips, session bar, lines by section, and
// "Ajouter", "Envoyer" and the print menu at the bottom.
Page {
    id: orderPage

    property var scope
    property string tableId

    background: Rectangle { color: AppTheme.light.background }

    RoomOrderPageModel {
        id: pageModel
        scope: orderPage.scope
        tableId: orderPage.tableId
        onCloseRequested: Qt.callLater(orderPage.close)
    }

    Connections {
        target: pageModel.picker
        function onRequested(properties) { orderPage.openPicker(properties) }
    }

    function close() {
        if (orderPage.StackView.view)
            orderPage.StackView.view.pop()
        else
            orderPage.visible = false
    }
    function openPicker(properties) {
        const view = orderPage.StackView.view
        const withScope = Object.assign({ scope: orderPage.scope, closedHandler: () => pageModel.picker.closed() }, properties)
        if (view)
            view.push(Qt.resolvedUrl("RoomOrderCatalogPage.qml"), withScope)
        else
            OrderScreens.openCatalogPage(withScope)
    }

    header: ToolBar {
        implicitHeight: pageModel.found ? (pageModel.header.takeaway ? 128 : 104) : 56
        background: Rectangle { color: AppTheme.light.surface }
        RowLayout {
            anchors.fill: parent
            anchors.rightMargin: 12
            ToolButton {
                Layout.alignment: Qt.AlignTop
                contentItem: Label { text: "\u2190"; font.pixelSize: 22; color: AppTheme.light.text }
                onClicked: orderPage.close()
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.topMargin: 8
                spacing: 4
                Label { text: pageModel.header.title; font.pixelSize: AppTheme.light.appBarTitle; font.bold: true; color: AppTheme.light.text }
                Label { visible: pageModel.header.takeaway; text: pageModel.header.totalText; font.bold: true; color: AppTheme.light.attention }
                Flow {
                    Layout.fillWidth: true
                    Layout.topMargin: 2
                    spacing: 8
                    Repeater {
                        model: pageModel.header.chips
                        delegate: InfoChip {
                            required property var model
                            label: model.label
                            tone: model.tone
                        }
                    }
                }
            }
        }
    }

    Label {
        anchors.centerIn: parent
        visible: !pageModel.found
        text: "Table introuvable."
        color: AppTheme.light.text
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.bottomMargin: bottomBar.height + 24
        visible: pageModel.found
        spacing: 6

        SessionActionBar {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 8
            bar: pageModel.sessionBar
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Label {
                anchors.centerIn: parent
                visible: sectionList.count === 0
                text: "Aucune ligne pour le moment. Appuyez sur Ajouter pour demarrer la commande."
                color: AppTheme.light.secondaryText
            }
            ListView {
                id: sectionList
                objectName: "sectionList"
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                clip: true
                spacing: 12
                model: pageModel.sections
                footer: Item { height: 100 }
                delegate: ColumnLayout {
                    id: sectionBlock
                    required property string title
                    required property string subtitle
                    required property int count
                    required property bool card
                    required property bool highlighted
                    required property OrderLinesModel lines
                    width: sectionList.width
                    spacing: 10
                    SectionHeading {
                        Layout.fillWidth: true
                        title: sectionBlock.title
                        subtitle: sectionBlock.subtitle
                        count: sectionBlock.count
                        card: sectionBlock.card
                        highlighted: sectionBlock.highlighted
                    }
                    // Two columns of cards on a wide screen. A positioner, not a grid layout: the
                    // layout left a card added while the page was open unplaced, over the first one.
                    Grid {
                        id: cardGrid
                        Layout.fillWidth: true
                        columns: sectionList.width >= 900 ? 2 : 1
                        columnSpacing: 10
                        rowSpacing: 8
                        verticalItemAlignment: Grid.AlignVCenter
                        // A lone card takes the whole row.
                        readonly property real cardWidth: columns > 1 && cardRepeater.count > 1
                            ? (width - columnSpacing * (columns - 1)) / columns : width
                        Repeater {
                            id: cardRepeater
                            model: sectionBlock.lines
                            delegate: OrderLineCard {
                                required property var model
                                required property string lineId
                                width: cardGrid.cardWidth
                                line: model
                                onSwipedLeft: pageModel.lines.swipeLeft(lineId)
                                onSwipedRight: pageModel.lines.swipeRight(lineId)
                                onDoubleTapped: pageModel.lines.doubleTap(lineId)
                                onPlusTapped: pageModel.lines.increment(lineId)
                                onQuantityFlicked: (velocity) => pageModel.lines.quantityFlick(lineId, velocity)
                            }
                        }
                    }
                }
            }
        }
    }

    RowLayout {
        id: bottomBar
        visible: pageModel.found
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        spacing: 8
        OrderButton {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            text: "\uD83D\uDED2 Ajouter"
            filled: true
            onClicked: pageModel.picker.open()
        }
        OrderButton {
            objectName: "sendButton"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            enabled: pageModel.sendMenu.sendActive
            onClicked: pageModel.sendMenu.send()
            contentItem: RowLayout {
                spacing: 8
                Item { Layout.fillWidth: true }
                Label { text: "\u27A4 " + pageModel.sendMenu.buttonText; font.bold: true; color: AppTheme.light.text }
                Rectangle {
                    readonly property color tone: pageModel.sendMenu.sendActive ? AppTheme.light.primary : AppTheme.light.disabledText
                    implicitWidth: badgeLabel.implicitWidth + 14
                    implicitHeight: 22
                    radius: 11
                    color: Qt.rgba(tone.r, tone.g, tone.b, 0.12)
                    Label { id: badgeLabel; anchors.centerIn: parent; text: String(pageModel.sendMenu.badgeCount); color: parent.tone; font.bold: true }
                }
                Item { Layout.fillWidth: true }
            }
        }
        ToolButton {
            text: "\u22EE"
            enabled: pageModel.sendMenu.menuEnabled
            onClicked: printMenu.open()
            Menu {
                id: printMenu
                objectName: "printMenu"
                // As wide as its longest entry ("Retenter impression cuisine"), within the window.
                property real widestEntry: {
                    let widest = 0
                    for (let i = 0; i < count; ++i) {
                        const entry = itemAt(i)
                        if (entry)
                            widest = Math.max(widest, entry.implicitWidth)
                    }
                    return widest
                }
                width: Math.min(Math.max(implicitWidth, widestEntry + leftPadding + rightPadding),
                                Overlay.overlay ? Overlay.overlay.width - 16 : implicitWidth)
                x: parent.width - width
                y: -implicitHeight
                // Placed at their row: a menu appends what a repeater adds later, so that an entry
                // offered while the page is open ("Retenter impression cuisine") took the last place
                // and the same tap then chose another entry.
                Instantiator {
                    model: pageModel.sendMenu.entries
                    delegate: MenuItem {
                        required property var model
                        text: model.label
                        enabled: model.enabled
                        // The entries change as the action starts: close the menu first.
                        onTriggered: {
                            const value = model.value
                            printMenu.close()
                            pageModel.sendMenu.choose(value)
                        }
                    }
                    onObjectAdded: (index, object) => printMenu.insertItem(index, object)
                    onObjectRemoved: (index, object) => printMenu.removeItem(object)
                }
            }
        }
    }

    OverlayHost { anchors.fill: parent; channel: pageModel.overlays }
}
