import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// One category of the catalog list; the page carries out every action.
ItemDelegate {
    id: categoryTile

    // A row of CatalogSettingsPageModel.categories.
    property var entry: ({})
    property bool dragEnabled: false

    signal openRequested()
    signal editRequested()
    signal toggleRequested()
    signal duplicateRequested()
    signal deleteRequested()
    signal dragStarted()

    opacity: entry.active ? 1.0 : 0.62
    onClicked: categoryTile.openRequested()

    contentItem: RowLayout {
        spacing: 12
        Label {
            objectName: "dragHandle"
            text: "\u2630"
            color: categoryTile.dragEnabled ? AppTheme.light.text : AppTheme.light.secondaryText
            MouseArea {
                anchors.fill: parent
                enabled: categoryTile.dragEnabled
                onPressed: categoryTile.dragStarted()
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            RowLayout {
                Label { text: categoryTile.entry.name || ""; font.bold: true; color: AppTheme.light.text }
                StatusChip { visible: !categoryTile.entry.active; label: "Archivée" }
            }
            Label { text: categoryTile.entry.vatText || ""; color: AppTheme.light.text }
            Label { text: categoryTile.entry.printersText || ""; color: AppTheme.light.text }
            RowLayout {
                StatusChip { label: "Valeurs catégorie" }
                StatusChip { label: "Base d’héritage articles" }
            }
        }
        ToolButton {
            text: "\u22EE"
            onClicked: categoryMenu.open()
            Menu {
                id: categoryMenu
                MenuItem { text: "Ouvrir"; onTriggered: categoryTile.openRequested() }
                MenuItem { text: "Modifier"; onTriggered: categoryTile.editRequested() }
                MenuItem { text: categoryTile.entry.toggleLabel || ""; onTriggered: categoryTile.toggleRequested() }
                MenuItem { text: "Dupliquer"; onTriggered: categoryTile.duplicateRequested() }
                MenuItem {
                    text: "Supprimer"
                    palette.windowText: AppTheme.light.error
                    onTriggered: categoryTile.deleteRequested()
                }
            }
        }
    }
}
