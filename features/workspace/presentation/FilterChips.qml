import QtQuick
import QtQuick.Controls
import Orvanel.Theme

// A wrapping group of choice chips; a tap picks its index, a chip is never unselected.
Flow {
    id: filterChips

    property var chips: []
    property string namePrefix: "chip"
    signal picked(int index)

    spacing: 8

    Repeater {
        model: filterChips.chips
        delegate: AbstractButton {
            required property var modelData
            required property int index
            objectName: filterChips.namePrefix + index
            checked: modelData.selected
            onClicked: filterChips.picked(index)
            implicitWidth: chipText.implicitWidth + 28
            implicitHeight: 34
            background: Rectangle {
                radius: 17
                color: parent.checked ? AppTheme.light.selectedChipFill : "white"
                border.color: parent.checked ? AppTheme.light.primary : AppTheme.light.controlBorder
            }
            contentItem: Label {
                id: chipText
                text: (parent.checked ? "\u2713 " : "") + parent.modelData.label
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: parent.checked ? AppTheme.light.primary : AppTheme.light.chipText
                font.pixelSize: 13
                font.bold: parent.checked
            }
        }
    }
}
