import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// A centred text under an icon, on a white rounded panel when asked.
Rectangle {
    id: centeredMessage

    property string text
    property string icon
    property bool panel: false

    radius: 16
    color: panel ? "white" : "transparent"
    border.color: panel ? AppTheme.light.panelBorder : "transparent"

    ColumnLayout {
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 10
        Label {
            visible: centeredMessage.icon !== ""
            text: centeredMessage.icon
            font.pixelSize: 40
            color: AppTheme.light.disabledText
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            text: centeredMessage.text
            color: AppTheme.light.detailText
            font.pixelSize: 15
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
    }
}
