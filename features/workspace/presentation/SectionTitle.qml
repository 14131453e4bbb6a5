import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Label {
    font.bold: true
    font.pixelSize: 15
    Layout.topMargin: 8
}
