import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// The recent articles, above the category's cards; the header opens or closes it.
ColumnLayout {
    id: strip

    property var model
    visible: model.browsing.hasRecentCards
    spacing: 6

    ItemDelegate {
        Layout.fillWidth: true
        onClicked: strip.model.browsing.toggleQuickAccess()
        contentItem: RowLayout {
            Label { text: "Recents"; font.bold: true; Layout.fillWidth: true; color: AppTheme.light.text }
            Label {
                text: strip.model.browsing.quickAccessExpanded ? "Masquer \u25B2" : "Afficher \u25BC"
                color: AppTheme.light.primary
            }
        }
    }
    ListView {
        visible: strip.model.browsing.quickAccessExpanded
        Layout.fillWidth: true
        Layout.preferredHeight: 124
        orientation: ListView.Horizontal
        spacing: 10
        model: strip.model.browsing.recentCards
        delegate: CatalogEntryCard {
            required property var model
            width: 210
            height: 124
            compact: true
            card: model
            onIncrementRequested: strip.model.selection.incrementEntry(model.ref)
            onQuantityChangeRequested: (q) => strip.model.selection.setEntryQuantity(model.ref, q)
            onQuantityTapped: strip.model.selection.editEntryQuantity(model.ref)
        }
    }
}
