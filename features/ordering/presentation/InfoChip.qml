import QtQuick
import QtQuick.Controls
import Orvanel.Theme

// A pill of the header: neutral, warning (amber) or accent (blue).
Rectangle {
    id: infoChip

    property string label
    property string tone: "neutral"
    readonly property color textColor: tone === "warning" ? AppTheme.light.highlight : tone === "accent" ? AppTheme.light.info : AppTheme.light.chipText

    implicitWidth: chipLabel.implicitWidth + 20
    implicitHeight: 26
    radius: height / 2
    color: tone === "warning" ? AppTheme.light.highlightFill : tone === "accent" ? AppTheme.light.infoFill : AppTheme.light.chipFill
    border.color: tone === "warning" ? Qt.rgba(0.91, 0.64, 0.23, 0.28)
                                     : tone === "accent" ? Qt.rgba(0.52, 0.79, 1, 0.62) : AppTheme.light.controlBorder

    Label {
        id: chipLabel
        anchors.centerIn: parent
        text: infoChip.label
        font.pixelSize: 12
        font.bold: true
        color: infoChip.textColor
    }
}
