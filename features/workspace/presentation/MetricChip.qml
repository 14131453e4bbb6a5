import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// A figure: its icon beside the label, the value below; the summary form has a larger icon.
Rectangle {
    id: metricChip

    property string label
    property string value
    property string icon
    property bool large: false

    implicitWidth: Math.max(large ? 170 : 120, row.implicitWidth + 20)
    implicitHeight: row.implicitHeight + 16
    radius: 12
    color: large ? "transparent" : AppTheme.light.chipFill

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8

        Rectangle {
            visible: metricChip.icon !== ""
            Layout.preferredWidth: metricChip.large ? 40 : 22
            Layout.preferredHeight: metricChip.large ? 40 : 22
            radius: 10
            color: metricChip.large ? AppTheme.light.chipFill : "transparent"
            Label { anchors.centerIn: parent; text: metricChip.icon; color: AppTheme.light.captionText; font.pixelSize: metricChip.large ? 18 : 13 }
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Label { text: metricChip.label; color: AppTheme.light.captionText; font.pixelSize: 12; font.bold: !metricChip.large }
            Label {
                text: metricChip.value
                font.bold: true
                font.pixelSize: metricChip.large ? 16 : 14
                color: AppTheme.light.text
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
    }
}
