import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Ordering

// The article picker of one session: categories or a search, cards with steppers,
// and "Ajouter" to hand the selections over.
Page {
    id: catalogPage

    property var scope
    property string tableId
    property string tableLabel
    property string pickerTitle
    property bool takeaway: false
    // Called once the picker is gone.
    property var closedHandler: null

    Component.onDestruction: if (closedHandler) closedHandler()

    background: Rectangle { color: AppTheme.light.background }

    RoomOrderCatalogPageModel {
        id: pickerModel
        scope: catalogPage.scope
        tableId: catalogPage.tableId
        heading.tableLabel: catalogPage.tableLabel
        heading.title: catalogPage.pickerTitle
        takeaway: catalogPage.takeaway
        onCloseRequested: catalogPage.close()
    }

    function close() {
        if (catalogPage.StackView.view)
            catalogPage.StackView.view.pop()
        else
            catalogPage.visible = false
    }
    function back() {
        if (pickerModel.selection.requestClose())
            close()
    }

    header: OrderPageHeader {
        visible: pickerModel.heading.pageState !== OrderKinds.PickerLoading
        title: pickerModel.heading.appBarTitle
        onBack: catalogPage.back()
    }

    BusyIndicator { anchors.centerIn: parent; visible: pickerModel.heading.pageState === OrderKinds.PickerLoading }
    Label {
        anchors.centerIn: parent
        visible: pickerModel.heading.pageState === OrderKinds.PickerMessage
        text: pickerModel.heading.pageMessage
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        visible: pickerModel.heading.pageState === OrderKinds.PickerBrowsing || pickerModel.heading.pageState === OrderKinds.PickerSearching
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            TextField {
                id: searchField
                Layout.fillWidth: true
                placeholderText: "Rechercher un produit dans tout le catalogue"
                leftPadding: 36
                text: pickerModel.search.text
                inputMethodHints: Qt.ImhNoPredictiveText
                onTextEdited: pickerModel.search.text = text
                Label { anchors.verticalCenter: parent.verticalCenter; x: 10; text: "\u2315" }
            }
            ToolButton {
                visible: pickerModel.search.text.trim() !== ""
                text: "\u2715"
                onClicked: pickerModel.search.clear()
            }
            OrderButton {
                objectName: "addButton"
                text: "\uD83D\uDED2 " + pickerModel.selection.addButtonLabel
                filled: true
                enabled: pickerModel.selection.hasPendingSelections
                onClicked: pickerModel.selection.submit()
            }
        }
        RowLayout {
            visible: pickerModel.heading.pageState === OrderKinds.PickerSearching
            Label { text: "Recherche globale"; font.pixelSize: AppTheme.light.bodySmall; Layout.fillWidth: true }
            Button { flat: true; text: "\u2190 Retour"; onClicked: pickerModel.search.clear() }
        }
        RowLayout {
            spacing: 6
            OrderButton {
                text: "Normal"
                filled: !pickerModel.display.pieceMode
                onClicked: pickerModel.display.setPieceMode(false)
            }
            OrderButton {
                text: "Par pièce"
                enabled: pickerModel.display.pieceDisplayAvailable
                filled: pickerModel.display.pieceMode
                onClicked: pickerModel.display.setPieceMode(true)
            }
        }
        ListView {
            visible: pickerModel.heading.pageState === OrderKinds.PickerBrowsing
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            orientation: ListView.Horizontal
            spacing: 8
            clip: true
            model: pickerModel.browsing.categoryChips
            delegate: OrderButton {
                required property var model
                text: model.name
                filled: model.selected
                onClicked: pickerModel.browsing.selectCategory(model.id)
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator { anchors.centerIn: parent; visible: pickerModel.browsing.bodyState === OrderKinds.BodyLoading }
            Label {
                anchors.centerIn: parent
                visible: pickerModel.browsing.bodyState === OrderKinds.BodyMessage
                text: pickerModel.browsing.bodyMessage
            }
            ListView {
                id: cardList
                anchors.fill: parent
                visible: pickerModel.browsing.bodyState === OrderKinds.BodyList
                clip: true
                spacing: 10
                model: pickerModel.browsing.cards
                header: Item {
                    width: cardList.width
                    height: pickerModel.heading.pageState === OrderKinds.PickerBrowsing && recentStrip.visible ? recentStrip.implicitHeight + 10 : 0
                    QuickAccessStrip {
                        id: recentStrip
                        width: parent.width
                        model: pickerModel
                        visible: pickerModel.heading.pageState === OrderKinds.PickerBrowsing && pickerModel.browsing.hasRecentCards
                    }
                }
                delegate: CatalogEntryCard {
                    required property var model
                    width: cardList.width
                    card: model
                    onIncrementRequested: pickerModel.selection.incrementEntry(model.ref)
                    onQuantityChangeRequested: (q) => pickerModel.selection.setEntryQuantity(model.ref, q)
                    onQuantityTapped: pickerModel.selection.editEntryQuantity(model.ref)
                }
            }
            // Sees every touch for the swipe between categories and lets it through to the cards.
            MultiPointTouchArea {
                anchors.fill: parent
                mouseEnabled: false
                onPressed: (points) => { for (const p of points) pickerModel.swipe.pointerDown(p.pointId, p.sceneX, p.sceneY) }
                onReleased: (points) => { for (const p of points) pickerModel.swipe.pointerUp(p.pointId, p.sceneX, p.sceneY) }
                onCanceled: (points) => { for (const p of points) pickerModel.swipe.pointerCancel(p.pointId) }
            }
        }
    }

    OverlayHost { anchors.fill: parent; channel: pickerModel.overlays }
}
