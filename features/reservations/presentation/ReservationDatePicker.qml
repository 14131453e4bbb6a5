import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Reservations

// The form's date: the calendar's month grid; "Valider" gives the day picked.
Dialog {
    id: datePicker

    property var scope
    property date day: new Date()
    signal dateChosen(date day)

    title: "Choisir la date"
    modal: true
    // Button texts are shown as written.
    font.capitalization: Font.MixedCase
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(380, parent ? parent.width - 16 : 380)
    onAboutToShow: pickerCalendar.selectedDay = datePicker.day

    ReservationCalendarModel {
        id: pickerCalendar
        scope: datePicker.scope
    }

    footer: DialogButtonBox {
        Button { text: "Annuler"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
        Button { text: "Valider"; highlighted: true; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
    }
    onAccepted: dateChosen(pickerCalendar.selectedDay)

    contentItem: MonthGrid {
        calendar: pickerCalendar
        rowHeight: 42
    }
}
