import QtQuick
import QtQuick.Controls
import Orvanel.Theme

// A fully rounded label in its colour over the same colour, faint.
Rectangle {
    id: pill

    property string text
    property color tone: AppTheme.light.detailText

    implicitWidth: pillText.implicitWidth + 20
    implicitHeight: pillText.implicitHeight + 8
    radius: height / 2
    color: Qt.rgba(tone.r, tone.g, tone.b, 0.12)

    Label {
        id: pillText
        anchors.centerIn: parent
        text: pill.text
        color: pill.tone
        font.pixelSize: 12
        font.bold: true
    }
}
