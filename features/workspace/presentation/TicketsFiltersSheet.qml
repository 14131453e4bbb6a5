import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// The filters of the compact layout in a sheet: each change applies and is saved at once;
// "Appliquer" and the close button only close it.
Popup {
    id: filtersSheet

    required property var pageModel

    modal: true
    parent: Overlay.overlay
    width: parent ? parent.width : 400
    height: parent ? parent.height * 0.9 : 600
    y: parent ? parent.height - height : 0
    padding: 16
    background: Rectangle { color: "white"; radius: 22 }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            Label { text: "Filtres caisse"; font.pixelSize: 20; font.bold: true; Layout.fillWidth: true }
            ToolButton { text: "\u2715"; onClicked: filtersSheet.close() }
        }
        Label {
            text: "Affinez la liste sans surcharger l'ecran principal."
            color: AppTheme.light.captionText
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: availableWidth

            ColumnLayout {
                width: parent.width
                spacing: 10
                Label { text: "Type"; font.bold: true }
                FilterChips {
                    Layout.fillWidth: true
                    chips: filtersSheet.pageModel.filters.typeChips
                    onPicked: index => filtersSheet.pageModel.filters.setFilter(index)
                }
                Label { text: "Periode et service"; font.bold: true }
                FilterChips {
                    Layout.fillWidth: true
                    chips: filtersSheet.pageModel.filters.periodChips
                    onPicked: index => filtersSheet.pageModel.filters.setPeriodFilter(index)
                }
                FilterChips {
                    Layout.fillWidth: true
                    chips: filtersSheet.pageModel.filters.serviceChips
                    onPicked: index => filtersSheet.pageModel.filters.setServiceFilter(index)
                }
                Label { text: "Montant"; font.bold: true }
                AmountFields { Layout.fillWidth: true; pageModel: filtersSheet.pageModel }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            ActionButton { Layout.fillWidth: true; text: "Reinitialiser"; onClicked: filtersSheet.pageModel.filters.reset() }
            ActionButton { Layout.fillWidth: true; filled: true; text: "Appliquer"; onClicked: filtersSheet.close() }
        }
    }
}
