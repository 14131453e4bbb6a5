import QtQuick
import QtQuick.Controls

// A rounded chip "label : count" in the group's colour.
Rectangle {
    id: countChip

    property string label
    property int count
    property color tint: "grey"

    implicitWidth: chipText.implicitWidth + 24
    implicitHeight: chipText.implicitHeight + 12
    radius: height / 2
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.14)
    border.color: tint

    Label {
        id: chipText
        anchors.centerIn: parent
        text: countChip.label + " : " + countChip.count
        color: countChip.tint
        font.bold: true
    }
}
