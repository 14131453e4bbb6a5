import QtQuick
import QtQuick.Controls
import Orvanel.Theme

// The fifteen figures of the shown sessions.
Rectangle {
    id: summaryHeader

    // Rows with "label", "value" and "icon".
    property var metrics

    implicitHeight: flow.implicitHeight + 24
    radius: 16
    color: "white"
    border.color: AppTheme.light.panelBorder

    Flow {
        id: flow
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 6
        Repeater {
            model: summaryHeader.metrics
            MetricChip {
                required property var model
                large: true
                label: model.label
                value: model.value
                icon: model.icon
            }
        }
    }
}
