import QtQuick
import QtQuick.Controls
import Orvanel.Theme

// The order screens' buttons: outlined, or filled in the primary colour.
Button {
    id: orderButton

    property bool filled: false

    implicitHeight: 44
    leftPadding: 14
    rightPadding: 14
    font.capitalization: Font.MixedCase
    contentItem: Label {
        text: orderButton.text
        font.bold: true
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        color: orderButton.filled ? "white" : AppTheme.light.text
        opacity: orderButton.enabled ? 1 : 0.45
    }
    background: Rectangle {
        radius: 12
        color: orderButton.filled ? AppTheme.light.primary : AppTheme.light.surface
        border.color: orderButton.filled ? AppTheme.light.primary : AppTheme.light.outline
        opacity: orderButton.enabled ? (orderButton.down ? 0.8 : 1) : 0.5
    }
}
