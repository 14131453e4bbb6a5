import QtQuick
import QtQuick.Controls
import Orvanel.Theme
import Orvanel.Ordering

// A pill of the header: neutral, warning (amber) or accent (blue).
Rectangle {
    id: infoChip

    property string label
    property int tone: OrderKinds.Neutral
    readonly property color textColor: tone === OrderKinds.Warning ? AppTheme.light.highlight : tone === OrderKinds.Accent ? AppTheme.light.info : AppTheme.light.chipText

    implicitWidth: chipLabel.implicitWidth + 20
    implicitHeight: 26
    radius: height / 2
    color: tone === OrderKinds.Warning ? AppTheme.light.highlightFill : tone === OrderKinds.Accent ? AppTheme.light.infoFill : AppTheme.light.chipFill
    border.color: tone === OrderKinds.Warning ? Qt.rgba(0.91, 0.64, 0.23, 0.28)
                                     : tone === OrderKinds.Accent ? Qt.rgba(0.52, 0.79, 1, 0.62) : AppTheme.light.controlBorder

    Label {
        id: chipLabel
        anchors.centerIn: parent
        text: infoChip.label
        font.pixelSize: 12
        font.bold: true
        color: infoChip.textColor
    }
}
