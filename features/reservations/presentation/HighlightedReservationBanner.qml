import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// The reservation a notification opened the agenda on.
Rectangle {
    id: banner

    property string line
    signal clearRequested()
    signal openRequested()

    implicitHeight: bannerColumn.implicitHeight + 24
    radius: 14
    color: AppTheme.light.highlightedReservationFill
    border.color: Qt.rgba(0.06, 0.36, 0.18, 0.38)
    border.width: 2

    ColumnLayout {
        id: bannerColumn
        anchors.fill: parent
        anchors.margins: 12
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            Label { text: "🔔 Réservation ciblée"; font.bold: true; color: AppTheme.light.primary; Layout.fillWidth: true }
            ToolButton {
                text: "✕"
                ToolTip.visible: hovered
                ToolTip.text: "Retirer le focus"
                Accessible.name: "Retirer le focus"
                onClicked: banner.clearRequested()
            }
        }
        Label { Layout.fillWidth: true; text: banner.line; wrapMode: Text.Wrap; color: AppTheme.light.text }
        RowLayout {
            Layout.fillWidth: true
            Button { Layout.fillWidth: true; text: "Retirer le focus"; flat: true; onClicked: banner.clearRequested() }
            Button { Layout.fillWidth: true; text: "Ouvrir"; highlighted: true; onClicked: banner.openRequested() }
        }
    }
}
