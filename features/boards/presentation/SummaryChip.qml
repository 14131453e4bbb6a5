import QtQuick
import QtQuick.Controls
import Orvanel.Theme

// One figure of a board's summary row: icon and value; the full sentence is its tooltip.
AbstractButton {
    id: summaryChip

    property string glyph
    property string value
    property string tooltip
    property color tone: AppTheme.light.text

    implicitWidth: Math.max(48, chipRow.implicitWidth + 24)
    implicitHeight: 48
    Accessible.name: tooltip
    ToolTip.visible: hovered && tooltip.length > 0
    ToolTip.text: tooltip

    background: Rectangle {
        radius: 24
        color: AppTheme.light.surface
        border.color: AppTheme.light.outline
    }
    contentItem: Item {
        Row {
            id: chipRow
            anchors.centerIn: parent
            spacing: 6
            Text { text: summaryChip.glyph; font.pixelSize: 18; color: summaryChip.tone; anchors.verticalCenter: parent.verticalCenter }
            Text {
                visible: summaryChip.value.length > 0
                text: summaryChip.value
                font.pixelSize: 15
                font.weight: Font.Bold
                color: summaryChip.tone
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
