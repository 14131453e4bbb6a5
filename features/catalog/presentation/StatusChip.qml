import QtQuick
import QtQuick.Controls
import Orvanel.Theme

// A small pill-shaped badge.
Rectangle {
    id: statusChip

    property string label

    implicitWidth: chipText.implicitWidth + 16
    implicitHeight: chipText.implicitHeight + 6
    radius: height / 2
    color: AppTheme.light.outline

    Label {
        id: chipText
        anchors.centerIn: parent
        text: statusChip.label
        font.pixelSize: 12
        color: AppTheme.light.text
    }
}
