import QtQuick
import QtQuick.Controls

// A button of the printer pages that shows a small progress indicator in place of its
// glyph while its own action runs, and cannot be pressed then.
Button {
    id: actionButton

    property bool busy: false
    property string glyph: ""
    property string label: ""

    enabled: !busy
    leftPadding: busy ? 44 : 16
    text: (busy || glyph === "" ? "" : glyph + "  ") + label

    BusyIndicator {
        visible: actionButton.busy
        running: visible
        width: 24
        height: 24
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
    }
}
