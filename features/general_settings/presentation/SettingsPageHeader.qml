import QtQuick
import QtQuick.Controls
import Orvanel.Theme

// Title bar of a settings page, with a way back when there is somewhere to go.
ToolBar {
    id: pageHeader

    property string title
    property bool canGoBack: true
    // Buttons on the right of the bar.
    property alias actions: actionRow.data
    signal back()

    background: Rectangle { color: AppTheme.light.surface }
    // Two rows inside: the bar takes its height from them.
    contentHeight: Math.max(titleRow.implicitHeight, actionRow.implicitHeight)

    Row {
        id: actionRow
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
    }

    Row {
        id: titleRow
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        ToolButton {
            visible: pageHeader.canGoBack
            text: "\u2190"
            onClicked: pageHeader.back()
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: pageHeader.canGoBack ? 0 : 16
            text: pageHeader.title
            font.pixelSize: AppTheme.light.appBarTitle
            font.bold: true
            color: AppTheme.light.text
        }
    }
}
