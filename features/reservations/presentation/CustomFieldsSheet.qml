import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// The custom fields as a read-only list in a bottom sheet.
Drawer {
    id: fieldsSheet

    property var fields: []

    edge: Qt.BottomEdge
    parent: Overlay.overlay
    width: parent ? parent.width : 400
    height: Math.min(sheetColumn.implicitHeight + 32, parent ? parent.height : 600)

    ColumnLayout {
        id: sheetColumn
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8
        Label { text: "Champs personnalisés"; font.bold: true; font.pixelSize: 18; color: AppTheme.light.text }
        Label {
            visible: fieldsSheet.fields.length === 0
            text: "Aucun champ personnalisé configuré."
            color: AppTheme.light.secondaryText
        }
        Repeater {
            model: fieldsSheet.fields
            delegate: ColumnLayout {
                required property var modelData
                Layout.fillWidth: true
                spacing: 2
                Label { text: modelData.label; color: AppTheme.light.text }
                Label { text: modelData.visible ? "Visible" : "Masqué"; color: AppTheme.light.secondaryText }
            }
        }
    }
}
