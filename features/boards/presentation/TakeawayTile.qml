import QtQuick
import QtQuick.Controls
import Orvanel.Theme

// One open takeaway order: number, tracking, customer or label, print badge and the
// pending dot or scheduled clock. A tap selects, a double tap opens.
Rectangle {
    id: takeawayTile

    property var cell: ({})
    property real size: 86
    signal tapped()
    signal doubleTapped()

    readonly property bool pending: cell.pending === true
    readonly property bool selected: cell.selected === true
    readonly property real nameSize: Math.max(10, Math.min(13, size * 0.11))

    objectName: "takeawayTile_" + (cell.id || "")
    implicitHeight: Math.max(size, tileContent.implicitHeight + 24)
    radius: 16
    color: pending ? Qt.rgba(0.776, 0.157, 0.157, 0.12) : (selected ? AppTheme.light.takeawayFill : AppTheme.light.surface)
    border.color: selected ? AppTheme.light.takeawayAccent : (pending ? Qt.rgba(0.776, 0.157, 0.157, 0.35) : AppTheme.light.takeawayBorder)
    border.width: selected ? 2.2 : 1

    MouseArea {
        anchors.fill: parent
        onClicked: takeawayTile.tapped()
        onDoubleClicked: takeawayTile.doubleTapped()
    }

    Column {
        id: tileContent
        anchors.centerIn: parent
        width: parent.width - 12
        spacing: 1
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: takeawayTile.cell.number || ""
            font.pixelSize: 28
            font.weight: Font.Bold
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: takeawayTile.cell.tracking || ""
            font.pixelSize: Math.max(10, Math.min(13, takeawayTile.nameSize - 0.5))
            font.weight: Font.Bold
            color: AppTheme.light.takeawayAccent
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: takeawayTile.cell.name || ""
            font.pixelSize: takeawayTile.nameSize
            font.weight: Font.DemiBold
            color: AppTheme.light.secondaryText
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
        }
    }

    Row {
        visible: (takeawayTile.cell.badge || "") !== ""
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 8
        spacing: 2
        readonly property color tone: takeawayTile.cell.badge === "scheduled" ? AppTheme.light.info
                                      : takeawayTile.cell.badge === "failed" ? AppTheme.light.failure : AppTheme.light.takeawayAccent
        Text {
            text: takeawayTile.cell.badge === "scheduled" ? "\u23F0" : takeawayTile.cell.badge === "failed" ? "\u26D4" : "\uD83D\uDDA8"
            font.pixelSize: 12
            color: parent.tone
        }
        Text { text: String(takeawayTile.cell.badgeCount || 0); font.pixelSize: 12; font.weight: Font.Bold; color: parent.tone }
    }

    Rectangle {
        objectName: "pendingDot"
        visible: (takeawayTile.cell.scheduleTooltip || "") === ""
        width: 9
        height: 9
        radius: 4.5
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        color: takeawayTile.pending ? AppTheme.light.error : AppTheme.light.primary
    }

    Rectangle {
        objectName: "scheduleMark"
        visible: !pendingDotVisible
        readonly property bool pendingDotVisible: (takeawayTile.cell.scheduleTooltip || "") === ""
        width: 24
        height: 24
        radius: 12
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        color: AppTheme.light.scheduledBadgeFill
        Text { anchors.centerIn: parent; text: "\u23F0"; font.pixelSize: 13; color: AppTheme.light.info }
        ToolTip.visible: scheduleHover.hovered
        ToolTip.text: takeawayTile.cell.scheduleTooltip || ""
        HoverHandler { id: scheduleHover }
    }
}
