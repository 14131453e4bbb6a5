import QtQuick
import QtQuick.Controls
import Orvanel.Theme

// A square action of a card's status row: its glyph, colours and tooltip.
AbstractButton {
    id: actionButton

    property string glyph
    property string tip
    property color fill: AppTheme.light.actionFill
    property color ink: AppTheme.light.text
    property real size: 44
    property real iconSize: 20

    implicitWidth: size
    implicitHeight: size
    opacity: enabled ? 1 : 0.4
    Accessible.name: tip
    ToolTip.visible: hovered
    ToolTip.text: tip
    ToolTip.delay: 400

    background: Rectangle {
        radius: 0.27 * actionButton.size
        color: actionButton.fill
        border.width: 1
        border.color: Qt.rgba(actionButton.ink.r, actionButton.ink.g, actionButton.ink.b, 0.22)
    }
    contentItem: Label {
        text: actionButton.glyph
        color: actionButton.ink
        font.pixelSize: actionButton.iconSize
        font.bold: true
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
