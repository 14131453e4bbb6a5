import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// One display line: quantity, name, price and where it stands in production.
Rectangle {
    id: lineCard

    property var line

    implicitHeight: 52
    radius: 14
    color: AppTheme.light.surface
    border.color: AppTheme.light.outline

    RowLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 10
        Label { text: lineCard.line.quantity + " x"; font.bold: true; font.pixelSize: 15; color: AppTheme.light.text }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label { Layout.fillWidth: true; text: lineCard.line.name; font.bold: true; elide: Text.ElideRight; color: AppTheme.light.text }
            Label { text: lineCard.line.statusText; font.pixelSize: 12; color: AppTheme.light.secondaryText }
        }
        Label { text: lineCard.line.priceText; font.bold: true; color: AppTheme.light.text }
    }
}
