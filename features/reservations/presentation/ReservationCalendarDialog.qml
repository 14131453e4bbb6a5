import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Reservations

// The month of reservations: a day picked here becomes the agenda's day with "Choisir".
Dialog {
    id: calendarDialog

    property var scope
    property date selectedDay: new Date()
    signal dayChosen(date day)

    title: "Calendrier des reservations"
    modal: true
    // Button texts are shown as written.
    font.capitalization: Font.MixedCase
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(380, parent ? parent.width - 16 : 380)
    height: Math.min(implicitHeight, parent ? parent.height - 16 : implicitHeight)

    ReservationCalendarModel {
        id: calendar
        scope: calendarDialog.scope
        selectedDay: calendarDialog.selectedDay
    }

    footer: DialogButtonBox {
        Button { text: "Annuler"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
        Button { text: "Choisir"; highlighted: true; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
    }
    onAccepted: dayChosen(calendar.selectedDay)

    contentItem: Flickable {
        implicitHeight: calendarColumn.implicitHeight
        contentHeight: calendarColumn.implicitHeight
        clip: true

        ColumnLayout {
            id: calendarColumn
            width: parent.width
            spacing: 10

            RowLayout {
                spacing: 8
                Button {
                    text: "Aujourd'hui"
                    icon.name: "view-calendar-day"
                    onClicked: calendar.jumpToToday()
                }
                Button {
                    text: "Demain"
                    icon.name: "appointment-new"
                    onClicked: calendar.jumpToTomorrow()
                }
            }

            MonthGrid {
                Layout.fillWidth: true
                calendar: calendar
                rowHeight: 46
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Repeater {
                    model: [
                        { "fill": AppTheme.light.reservedFill, "border": AppTheme.light.reservedFill, "label": "Jour reserve" },
                        { "fill": AppTheme.light.closedFill, "border": AppTheme.light.closedFill, "label": "Ferme" },
                        { "fill": AppTheme.light.surface, "border": AppTheme.light.primary, "label": "Aujourd'hui" }
                    ]
                    delegate: RowLayout {
                        required property var modelData
                        spacing: 4
                        Rectangle {
                            implicitWidth: 14
                            implicitHeight: 14
                            radius: 3
                            color: modelData.fill
                            border.color: modelData.border
                            border.width: 1
                        }
                        Label { text: modelData.label; font.pixelSize: 12; color: AppTheme.light.text }
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: summaryColumn.implicitHeight + 20
                radius: 12
                color: AppTheme.light.calendarSummaryFill
                border.color: AppTheme.light.closedFill

                ColumnLayout {
                    id: summaryColumn
                    anchors.fill: parent
                    anchors.margins: 10
                    spacing: 6
                    RowLayout {
                        Layout.fillWidth: true
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                text: calendar.summary.dayLabel
                                font.bold: true
                                font.pixelSize: 16
                                color: AppTheme.light.text
                            }
                            Label { text: calendar.summary.opening; color: AppTheme.light.secondaryText }
                        }
                        Label {
                            text: calendar.summary.closed ? "Ferme" : "Ouvert"
                            color: calendar.summary.closed ? AppTheme.light.secondaryText : AppTheme.light.primary
                            font.bold: true
                            padding: 6
                            background: Rectangle {
                                radius: 10
                                color: calendar.summary.closed ? AppTheme.light.closedFill : Qt.rgba(0.06, 0.36, 0.18, 0.12)
                            }
                        }
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 6
                        Repeater {
                            model: calendar.summary.chips
                            delegate: Label {
                                required property string modelData
                                text: modelData
                                padding: 5
                                color: AppTheme.light.text
                                background: Rectangle { radius: 8; color: "white"; border.color: AppTheme.light.closedFill }
                            }
                        }
                    }
                    Repeater {
                        model: calendar.summary.lines
                        delegate: Label {
                            required property string modelData
                            Layout.fillWidth: true
                            text: modelData
                            wrapMode: Text.Wrap
                            color: AppTheme.light.secondaryText
                        }
                    }
                }
            }
        }
    }
}
