import QtQuick
import QtQuick.Controls
import Orvanel.Theme

// Title bar of the order screens, with a way back.
ToolBar {
    id: orderHeader

    property string title
    signal back()

    background: Rectangle { color: AppTheme.light.surface }

    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        ToolButton {
            contentItem: Label { text: "\u2190"; font.pixelSize: 22; color: AppTheme.light.text }
            onClicked: orderHeader.back()
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: orderHeader.title
            font.pixelSize: AppTheme.light.appBarTitle
            font.bold: true
            color: AppTheme.light.text
        }
    }
}
