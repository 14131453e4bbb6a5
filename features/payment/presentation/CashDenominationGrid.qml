import QtQuick
import QtQuick.Controls
import Orvanel.Theme

// The twelve banknotes and coins; a tap adds the value.
GridView {
    id: grid
    property var denominations: []
    signal denominationTapped(real value)

    readonly property int columns: width >= 620 ? 4 : 3
    readonly property real aspect: width >= 620 ? 1.8 : 1.45
    cellWidth: width / columns
    cellHeight: cellWidth / aspect
    interactive: contentHeight > height
    model: denominations
    delegate: Item {
        width: grid.cellWidth
        height: grid.cellHeight
        Rectangle {
            anchors.fill: parent
            anchors.margins: 5
            radius: modelData.isBill ? 18 : Math.min(width, height) / 2
            color: AppTheme.light.cashFills[index]
            border.width: 2
            border.color: Qt.rgba(1, 1, 1, 0.42)
            Rectangle {
                visible: modelData.isBill
                x: 10; y: 9
                width: parent.width - 20; height: 4
                color: Qt.rgba(1, 1, 1, 0.42)
            }
            Label {
                anchors.centerIn: parent
                text: modelData.label
                font.weight: Font.Black
                color: AppTheme.light.cashInks[index]
            }
            MouseArea { anchors.fill: parent; onClicked: grid.denominationTapped(modelData.value) }
        }
    }
}
