import QtQuick
import QtQuick.Controls

// A pill of the header: neutral, warning (amber) or accent (blue).
Rectangle {
    id: infoChip

    property string label
    property string tone: "neutral"
    readonly property color textColor: tone === "warning" ? "#E8A23A" : tone === "accent" ? "#175CD3" : "#344054"

    implicitWidth: chipLabel.implicitWidth + 20
    implicitHeight: 26
    radius: height / 2
    color: tone === "warning" ? "#FFF4E5" : tone === "accent" ? "#EFF8FF" : "#F2F4F7"
    border.color: tone === "warning" ? Qt.rgba(0.91, 0.64, 0.23, 0.28)
                                     : tone === "accent" ? Qt.rgba(0.52, 0.79, 1, 0.62) : "#D0D5DD"

    Label {
        id: chipLabel
        anchors.centerIn: parent
        text: infoChip.label
        font.pixelSize: 12
        font.bold: true
        color: infoChip.textColor
    }
}
