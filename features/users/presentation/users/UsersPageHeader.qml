import QtQuick
import QtQuick.Controls
import Orvanel.Theme

// Title bar of the user administration pages, with a way back.
ToolBar {
    id: usersHeader

    property string title
    signal back()

    background: Rectangle { color: AppTheme.light.surface }

    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        ToolButton {
            text: "\u2190"
            onClicked: usersHeader.back()
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: usersHeader.title
            font.pixelSize: AppTheme.light.appBarTitle
            font.bold: true
            color: AppTheme.light.text
        }
    }
}
