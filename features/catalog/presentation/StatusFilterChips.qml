import QtQuick
import QtQuick.Controls

// The three status chips: "Actifs", "Archivés", "Tous".
Row {
    id: filterChips

    property int current: 0
    signal picked(int filter)

    spacing: 8
    Repeater {
        model: ["Actifs", "Archivés", "Tous"]
        Button {
            required property string modelData
            required property int index
            text: modelData
            checkable: true
            checked: filterChips.current === index
            onClicked: filterChips.picked(index)
        }
    }
}
