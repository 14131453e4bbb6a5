import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// The cash workspace's header: its title and eight figures in a row that scrolls sideways.
Rectangle {
    id: cashHeader

    required property var pageModel

    implicitHeight: column.implicitHeight + 28
    radius: 16
    color: "white"
    border.color: AppTheme.light.panelBorder

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 14
        spacing: 6

        Label { text: "Encaissement"; font.bold: true; font.pixelSize: 18 }
        Label {
            text: "Pilotage rapide de l'encaissement. Les tickets restent accessibles via le bouton Tickets."
            color: AppTheme.light.captionText
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
        Label {
            objectName: "cashViewFilters"
            text: cashHeader.pageModel.filters.viewText
            font.bold: cashHeader.pageModel.filters.active
            color: cashHeader.pageModel.filters.active ? AppTheme.light.text : AppTheme.light.captionText
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
        Flickable {
            Layout.fillWidth: true
            implicitHeight: chips.implicitHeight
            contentWidth: chips.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            clip: true
            Row {
                id: chips
                spacing: 8
                Repeater {
                    model: cashHeader.pageModel.cash.headerChips
                    MetricChip { required property var model; label: model.label; value: model.value }
                }
            }
        }
    }
}
