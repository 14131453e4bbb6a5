import QtQuick
import QtQuick.Controls
import Orvanel.Theme

// A wrapping group of choice chips; a tap picks its index, a chip is never unselected.
Flow {
    id: filterChips

    // A list model of rows with "label" and "selected", or fixed `labels` with the `current` index.
    property var chips
    property var labels: null
    property int current: -1
    property string namePrefix: "chip"
    signal picked(int index)

    spacing: 8

    Repeater {
        model: filterChips.labels ? filterChips.labels : filterChips.chips
        delegate: AbstractButton {
            required property var model
            required property int index
            objectName: filterChips.namePrefix + index
            readonly property string label: filterChips.labels ? filterChips.labels[index] : model.label
            checked: filterChips.labels ? index === filterChips.current : model.selected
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
                text: (parent.checked ? "\u2713 " : "") + parent.label
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: parent.checked ? AppTheme.light.primary : AppTheme.light.chipText
                font.pixelSize: 13
                font.bold: parent.checked
            }
        }
    }
}
