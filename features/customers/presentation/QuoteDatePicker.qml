import QtQuick
import QtQuick.Layouts
import QtQuick.Controls

// A month calendar between two days; picked(day) gives the chosen day.
Dialog {
    id: picker
    property date first
    property date last
    property int month: new Date().getMonth()
    property int year: new Date().getFullYear()
    signal picked(date day)

    function openAt(bounds) {
        first = bounds.first
        last = bounds.last
        month = bounds.initial.getMonth()
        year = bounds.initial.getFullYear()
        open()
    }
    function shift(step) {
        const moved = new Date(year, month + step, 1)
        month = moved.getMonth()
        year = moved.getFullYear()
    }
    function inRange(day) {
        const start = new Date(first.getFullYear(), first.getMonth(), first.getDate())
        const end = new Date(last.getFullYear(), last.getMonth(), last.getDate())
        return day >= start && day <= end
    }

    modal: true
    anchors.centerIn: Overlay.overlay
    standardButtons: Dialog.Cancel
    contentItem: ColumnLayout {
        RowLayout {
            Button { text: "\u2039"; flat: true; onClicked: picker.shift(-1) }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: new Date(picker.year, picker.month, 1).toLocaleDateString(Qt.locale("fr_FR"), "MMMM yyyy")
                font.bold: true
            }
            Button { text: "\u203A"; flat: true; onClicked: picker.shift(1) }
        }
        // The week's days over the grid's columns, Monday first as in France.
        RowLayout {
            Layout.fillWidth: true
            spacing: 0
            Repeater {
                model: ["lun.", "mar.", "mer.", "jeu.", "ven.", "sam.", "dim."]
                Label {
                    required property string modelData
                    text: modelData
                    horizontalAlignment: Text.AlignHCenter
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                }
            }
        }
        MonthGrid {
            id: grid
            Layout.fillWidth: true
            locale: Qt.locale("fr_FR")
            month: picker.month
            year: picker.year
            delegate: Label {
                required property var model
                text: model.day
                horizontalAlignment: Text.AlignHCenter
                opacity: model.month === grid.month && picker.inRange(model.date) ? 1 : 0.3
            }
            onClicked: day => { if (picker.inRange(day)) { picker.picked(day); picker.close() } }
        }
    }
}
