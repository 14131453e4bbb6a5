import QtQuick
import QtQuick.Controls
import Orvanel.Theme

// One open table in the column: number, tracking, covers, note or label, the pending
// dot and the print badge. A tap selects, a double tap opens.
Rectangle {
    id: tableCell

    property var cell: ({})
    property real size: 86
    signal tapped()
    signal doubleTapped()

    readonly property bool pending: cell.pending === true
    readonly property bool selected: cell.selected === true
    function clampTo(value, low, high) { return Math.max(low, Math.min(high, value)) }

    objectName: "tableCell_" + (cell.id || "")
    implicitHeight: Math.max(size, cellContent.implicitHeight + 20)
    radius: 16
    color: pending ? Qt.rgba(0.776, 0.157, 0.157, 0.10) : AppTheme.light.surface
    border.color: selected ? AppTheme.light.primary : (pending ? Qt.rgba(0.776, 0.157, 0.157, 0.35) : AppTheme.light.divider)
    border.width: selected ? 2.4 : 1

    MouseArea {
        anchors.fill: parent
        onClicked: tableCell.tapped()
        onDoubleClicked: tableCell.doubleTapped()
    }

    Column {
        id: cellContent
        anchors.centerIn: parent
        width: parent.width - 12
        spacing: 1
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: tableCell.cell.number || ""
            font.pixelSize: tableCell.clampTo(tableCell.size * 0.28, 22, 30)
            font.weight: Font.Bold
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: tableCell.cell.tracking || ""
            font.pixelSize: tableCell.clampTo(tableCell.clampTo(tableCell.size * 0.12, 11, 14) - 1, 9, 12)
            color: AppTheme.light.secondaryText
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: tableCell.cell.covers || ""
            font.pixelSize: tableCell.clampTo(tableCell.size * 0.12, 11, 14)
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: tableCell.cell.bottom || ""
            font.pixelSize: tableCell.clampTo(tableCell.size * 0.11, 10, 13)
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            color: AppTheme.light.detailText
        }
    }

    Rectangle {
        objectName: "pendingDot"
        width: 9
        height: 9
        radius: 4.5
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        color: tableCell.pending ? AppTheme.light.error : AppTheme.light.primary
    }

    Row {
        visible: (tableCell.cell.badge || "") !== ""
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 6
        spacing: 2
        readonly property color tone: tableCell.cell.badge === "failed" ? AppTheme.light.error : AppTheme.light.tablesAttention
        Text { text: tableCell.cell.badge === "failed" ? "\u26D4" : "\uD83D\uDDA8"; font.pixelSize: 12; color: parent.tone }
        Text { text: String(tableCell.cell.badgeCount || 0); font.pixelSize: 12; font.weight: Font.Bold; color: parent.tone }
    }
}
