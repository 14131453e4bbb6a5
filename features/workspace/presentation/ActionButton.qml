import QtQuick
import QtQuick.Controls
import Orvanel.Theme

// A button of the workspace, filled or outlined.
Button {
    id: actionButton

    property bool filled: false

    implicitHeight: 42
    font.pixelSize: 14
    font.bold: true
    contentItem: Label {
        text: actionButton.text
        font: actionButton.font
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        color: !actionButton.enabled ? AppTheme.light.disabledText : actionButton.filled ? "white" : AppTheme.light.primary
    }
    background: Rectangle {
        radius: 12
        color: !actionButton.filled ? "transparent" : actionButton.enabled ? AppTheme.light.primary : AppTheme.light.controlBorder
        border.color: actionButton.filled ? "transparent" : actionButton.enabled ? AppTheme.light.primary : AppTheme.light.controlBorder
        border.width: 1
    }
}
