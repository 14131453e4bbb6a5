import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// The recent articles, above the category's cards; the header opens or closes it.
ColumnLayout {
    id: strip

    property var model
    visible: model.recentCards.length > 0
    spacing: 6

    ItemDelegate {
        Layout.fillWidth: true
        onClicked: strip.model.toggleQuickAccess()
        contentItem: RowLayout {
            Label { text: "Recents"; font.bold: true; Layout.fillWidth: true; color: AppTheme.light.text }
            Label {
                text: strip.model.quickAccessExpanded ? "Masquer \u25B2" : "Afficher \u25BC"
                color: AppTheme.light.primary
            }
        }
    }
    ListView {
        visible: strip.model.quickAccessExpanded
        Layout.fillWidth: true
        Layout.preferredHeight: 124
        orientation: ListView.Horizontal
        spacing: 10
        model: strip.model.recentCards
        delegate: CatalogEntryCard {
            required property var modelData
            width: 210
            height: 124
            compact: true
            card: modelData
            onIncrementRequested: strip.model.selection.incrementEntry(modelData.ref)
            onQuantityChangeRequested: (q) => strip.model.selection.setEntryQuantity(modelData.ref, q)
            onQuantityTapped: strip.model.selection.editEntryQuantity(modelData.ref)
        }
    }
}
