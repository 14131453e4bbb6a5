import QtQuick
import Orvanel.Theme

// The frame of every payment sheet: rounded top corners, square bottom ones.
Item {
    id: shell
    default property alias content: inner.data

    Rectangle {
        anchors.fill: parent
        radius: 28
        color: AppTheme.light.sheetBackground
    }
    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 28
        color: AppTheme.light.sheetBackground
    }
    Item {
        id: inner
        anchors.fill: parent
        anchors.margins: 16
    }
}
