import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// "Gérer les suppléments": a count per supplement; "Valider" answers the new list.
Drawer {
    id: supplementsSheet

    property var request
    readonly property var sheet: request ? request.properties.sheet : null
    parent: Overlay.overlay
    edge: Qt.BottomEdge
    width: parent ? parent.width : 0
    height: parent ? parent.height * 0.82 : 0
    modal: true
    background: Rectangle { color: AppTheme.light.surface; radius: 22 }
    onClosed: if (request) request.dismiss()

    Connections {
        target: supplementsSheet.request || null
        ignoreUnknownSignals: true
        function onSettled() { supplementsSheet.close() }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        visible: supplementsSheet.sheet !== null
        Rectangle { Layout.alignment: Qt.AlignHCenter; width: 40; height: 4; radius: 2; color: AppTheme.light.outline }
        Label { text: "Gérer les suppléments"; font.bold: true; font.pixelSize: AppTheme.light.titleLarge }
        Label { text: supplementsSheet.sheet ? supplementsSheet.sheet.lineName : ""; color: AppTheme.light.secondaryText }
        RowLayout {
            spacing: 8
            InfoChip { label: "+ " + (supplementsSheet.sheet ? supplementsSheet.sheet.countText : "") }
            InfoChip { label: "\u20AC " + (supplementsSheet.sheet ? supplementsSheet.sheet.amountText : "") }
        }
        RowLayout {
            Layout.fillWidth: true
            TextField {
                Layout.fillWidth: true
                placeholderText: "Rechercher un supplément"
                text: supplementsSheet.sheet ? supplementsSheet.sheet.searchText : ""
                onTextEdited: supplementsSheet.sheet.searchText = text
            }
            ToolButton {
                visible: supplementsSheet.sheet && supplementsSheet.sheet.searchText.trim() !== ""
                text: "\u2715"
                onClicked: supplementsSheet.sheet.searchText = ""
            }
        }
        Label {
            visible: supplementsSheet.sheet && supplementRows.count === 0
            text: "Aucun supplément trouvé."
        }
        ListView {
            id: supplementRows
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 6
            model: supplementsSheet.sheet ? supplementsSheet.sheet.rows : []
            delegate: RowLayout {
                required property var model
                width: ListView.view.width
                ColumnLayout {
                    spacing: 0
                    Label { text: model.name; font.bold: true; color: AppTheme.light.text }
                    Label { text: model.priceText; font.pixelSize: 12; color: AppTheme.light.secondaryText }
                }
                Item { Layout.fillWidth: true }
                MiniStepper {
                    quantity: model.count
                    onQuantityChangeRequested: (q) => q > model.count ? supplementsSheet.sheet.increment(model.index)
                                                                          : supplementsSheet.sheet.decrement(model.index)
                }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            OrderButton { text: "Annuler"; onClicked: supplementsSheet.close() }
            OrderButton { text: "Valider"; filled: true; onClicked: supplementsSheet.request.answer(true) }
        }
    }
}
