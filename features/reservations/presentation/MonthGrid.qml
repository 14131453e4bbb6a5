import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// The month of a ReservationCalendarModel: title with arrows, weekdays from Sunday and six
// weeks of days; a horizontal swipe changes the month.
ColumnLayout {
    id: monthGrid

    property var calendar
    property int rowHeight: 48

    spacing: 6

    RowLayout {
        Layout.fillWidth: true
        ToolButton {
            objectName: "previousMonthButton"
            text: "‹"
            font.pixelSize: 22
            enabled: monthGrid.calendar.canGoBack
            Accessible.name: "Mois précédent"
            onClicked: monthGrid.calendar.previousMonth()
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: monthGrid.calendar.monthTitle
            font.pixelSize: AppTheme.light.titleLarge
            font.bold: true
            color: AppTheme.light.text
        }
        ToolButton {
            objectName: "nextMonthButton"
            text: "›"
            font.pixelSize: 22
            enabled: monthGrid.calendar.canGoForward
            Accessible.name: "Mois suivant"
            onClicked: monthGrid.calendar.nextMonth()
        }
    }

    GridLayout {
        objectName: "weekdayRow"
        Layout.fillWidth: true
        columns: 7
        columnSpacing: 0
        Repeater {
            model: monthGrid.calendar.weekdayLabels
            delegate: Label {
                required property string modelData
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                horizontalAlignment: Text.AlignHCenter
                text: modelData
                font.bold: true
                color: AppTheme.light.secondaryText
            }
        }
    }

    GridLayout {
        objectName: "monthDays"
        Layout.fillWidth: true
        columns: 7
        columnSpacing: 0
        rowSpacing: 0
        Repeater {
            model: monthGrid.calendar.cells
            delegate: CalendarDayCell {
                required property var model
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.preferredHeight: monthGrid.rowHeight
                cell: model
                onPicked: day => monthGrid.calendar.selectDay(day)
            }
        }

        DragHandler {
            target: null
            yAxis.enabled: false
            onActiveChanged: {
                if (active)
                    return
                if (centroid.velocity.x > 150 || translation.x > 60)
                    monthGrid.calendar.previousMonth()
                else if (centroid.velocity.x < -150 || translation.x < -60)
                    monthGrid.calendar.nextMonth()
            }
        }
    }
}
