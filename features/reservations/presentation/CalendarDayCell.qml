import QtQuick
import QtQuick.Controls
import Orvanel.Theme
import Orvanel.Reservations

// One day of the month grid. Plain days show their number only; the others show whether the
// restaurant is closed, the reservations and covers, today and the selection.
Item {
    id: dayCell

    property var cell: ({})
    signal picked(date day)

    readonly property bool reserved: cell.count >= 1
    readonly property bool selectedDay: cell.selected === true
    readonly property bool plain: cell.kind === ReservationCalendarModel.Plain

    Accessible.role: Accessible.Button
    Accessible.name: cell.accessible || ""
    ToolTip.visible: hover.hovered && !plain
    ToolTip.text: cell.tooltip || ""
    ToolTip.delay: 400
    opacity: cell.selectable === false ? 0.35 : 1

    HoverHandler { id: hover }

    Rectangle {
        anchors.fill: parent
        anchors.margins: 3
        radius: 10
        color: dayCell.selectedDay ? AppTheme.light.primary
             : dayCell.plain ? "transparent"
             : dayCell.reserved && !dayCell.cell.closed ? AppTheme.light.reservedFill
             : dayCell.cell.closed ? AppTheme.light.closedFill : "transparent"
        border.width: dayCell.cell.today && !dayCell.selectedDay ? 2 : 0
        border.color: AppTheme.light.primary

        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: dayCell.reserved ? 5 : 0
            text: dayCell.cell.day || ""
            font.pixelSize: 16
            font.bold: true
            opacity: dayCell.cell.outside && !dayCell.selectedDay ? 0.65 : 1
            color: dayCell.selectedDay ? "white"
                 : dayCell.cell.outside ? AppTheme.light.secondaryText
                 : dayCell.reserved && !dayCell.cell.closed ? AppTheme.light.primary
                 : dayCell.cell.closed ? AppTheme.light.secondaryText : AppTheme.light.text
        }

        Rectangle {
            visible: dayCell.reserved
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 3
            width: Math.max(16, badgeText.implicitWidth + 8)
            height: 16
            radius: 8
            color: dayCell.selectedDay ? Qt.rgba(1, 1, 1, 0.22) : Qt.rgba(0.12, 0.14, 0.19, 0.12)
            Label {
                id: badgeText
                anchors.centerIn: parent
                text: dayCell.cell.count || ""
                font.pixelSize: 10
                font.bold: true
                color: dayCell.selectedDay ? "white" : AppTheme.light.text
            }
        }
    }

    TapHandler {
        enabled: dayCell.cell.selectable !== false
        onTapped: dayCell.picked(dayCell.cell.date)
    }
}
