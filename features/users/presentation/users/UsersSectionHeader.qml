import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// "Title (count)" above a section; absent when the section is empty (no text).
Label {
    Layout.fillWidth: true
    Layout.topMargin: 8
    visible: text !== ""
    font.bold: true
    font.pixelSize: AppTheme.light.titleMedium
    color: AppTheme.light.text
}
