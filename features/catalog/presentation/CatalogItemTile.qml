import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// One article of a category's list; tapping the card does nothing.
Frame {
    id: itemTile

    // A row of CatalogCategoryDetailsModel.items.
    property var entry: ({})
    property bool dragEnabled: false

    signal editRequested()
    signal toggleRequested()
    signal duplicateRequested()
    signal deleteRequested()

    opacity: entry.active ? 1.0 : 0.62
    // The list adds a reorder handle beside the row: with two children a Frame no longer
    // takes its size from its content, so the row gives it.
    contentWidth: tileRow.implicitWidth
    contentHeight: tileRow.implicitHeight
    background: Rectangle {
        color: AppTheme.light.surface
        radius: AppTheme.light.cardRadius
        border.color: AppTheme.light.outline
    }

    RowLayout {
        id: tileRow
        width: parent.width
        spacing: 12
        Label {
            objectName: "dragHandle"
            text: "\u2630"
            color: itemTile.dragEnabled ? AppTheme.light.text : AppTheme.light.secondaryText
        }
        ColumnLayout {
            Layout.fillWidth: true
            RowLayout {
                Label { text: itemTile.entry.name || ""; font.bold: true; color: AppTheme.light.text }
                StatusChip { visible: !itemTile.entry.active; label: "Archivé" }
                StatusChip { visible: !!itemTile.entry.draft; label: "Brouillon" }
            }
            Label { text: itemTile.entry.priceText || ""; color: AppTheme.light.text }
            Label {
                text: itemTile.entry.detailText || ""
                color: AppTheme.light.text
                wrapMode: Text.WordWrap
                Layout.fillWidth: true
            }
            Flow {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: itemTile.entry.chips || []
                    StatusChip { required property string modelData; label: modelData }
                }
            }
        }
        ToolButton {
            text: "\u22EE"
            onClicked: itemMenu.open()
            Menu {
                id: itemMenu
                MenuItem { text: "Modifier"; onTriggered: itemTile.editRequested() }
                MenuItem { text: itemTile.entry.toggleLabel || ""; onTriggered: itemTile.toggleRequested() }
                MenuItem { text: "Dupliquer"; onTriggered: itemTile.duplicateRequested() }
                MenuItem {
                    text: "Supprimer"
                    palette.windowText: AppTheme.light.error
                    onTriggered: itemTile.deleteRequested()
                }
            }
        }
    }
}
