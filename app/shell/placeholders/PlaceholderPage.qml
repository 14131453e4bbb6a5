import QtQuick
import QtQuick.Controls
import Orvanel.Theme

// A screen of a later subsystem: its title bar and an empty body until it lands.
Page {
    id: placeholderPage

    property bool showAppBar: true

    background: Rectangle { color: AppTheme.light.background }

    header: ToolBar {
        visible: placeholderPage.showAppBar
        height: visible ? implicitHeight : 0
        background: Rectangle { color: AppTheme.light.surface }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            x: 16
            text: placeholderPage.title
            font.pixelSize: AppTheme.light.appBarTitle
            font.bold: true
            color: AppTheme.light.text
        }
    }
}
