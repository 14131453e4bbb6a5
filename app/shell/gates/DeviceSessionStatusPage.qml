import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// A status of the device lease, centred in a white card on the page background.
Rectangle {
    id: statusPage

    property string icon
    property string title
    property string message
    property var details: []
    property bool busy: false
    property string primaryLabel
    property string secondaryLabel

    signal primaryClicked()
    signal secondaryClicked()

    color: AppTheme.light.background

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(560, parent.width - 48)
        height: cardColumn.implicitHeight + 48
        radius: AppTheme.light.cardRadius
        color: AppTheme.light.surface
        border.color: AppTheme.light.outline
        border.width: 1

        ColumnLayout {
            id: cardColumn
            anchors.fill: parent
            anchors.margins: 24
            spacing: 12

            Label {
                text: statusPage.icon
                color: AppTheme.light.primary
                font.pixelSize: 40
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                text: statusPage.title
                font.bold: true
                font.pixelSize: AppTheme.light.titleLarge
                color: AppTheme.light.text
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            Label {
                text: statusPage.message
                color: AppTheme.light.secondaryText
                font.pixelSize: AppTheme.light.bodyMedium
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            Rectangle {
                visible: statusPage.details.length > 0
                color: Qt.rgba(0.06, 0.36, 0.18, 0.08)
                radius: 12
                Layout.fillWidth: true
                implicitHeight: detailsColumn.implicitHeight + 24

                Column {
                    id: detailsColumn
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 4
                    Repeater {
                        model: statusPage.details
                        Label {
                            required property string modelData
                            text: modelData
                            color: AppTheme.light.text
                            font.pixelSize: AppTheme.light.bodyMedium
                        }
                    }
                }
            }
            BusyIndicator {
                visible: statusPage.busy
                running: statusPage.busy
                Layout.alignment: Qt.AlignHCenter
            }
            Button {
                visible: statusPage.primaryLabel.length > 0
                text: "\u21BB  " + statusPage.primaryLabel
                highlighted: true
                Layout.fillWidth: true
                Layout.minimumHeight: AppTheme.light.filledButtonHeight
                onClicked: statusPage.primaryClicked()
            }
            Button {
                visible: statusPage.secondaryLabel.length > 0
                text: "\u21AA  " + statusPage.secondaryLabel
                flat: true
                Layout.fillWidth: true
                Layout.minimumHeight: AppTheme.light.outlinedButtonHeight
                onClicked: statusPage.secondaryClicked()
            }
        }
    }
}
