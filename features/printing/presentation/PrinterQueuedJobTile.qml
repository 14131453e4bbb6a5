import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// One job of the queue: title, status line, dated facts, last message and actions.
ColumnLayout {
    id: jobTile

    property var job
    property string icon
    property bool canRetry: false
    signal retry()
    signal remove()

    Layout.fillWidth: true
    spacing: 4

    RowLayout {
        Layout.fillWidth: true
        Label { text: jobTile.icon; font.pixelSize: 20 }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label { text: jobTile.job.title; font.bold: true; color: AppTheme.light.text }
            Label { text: jobTile.job.subtitle; color: AppTheme.light.secondaryText }
        }
    }
    Flow {
        Layout.fillWidth: true
        spacing: 12
        Repeater {
            model: jobTile.job.facts
            delegate: Label {
                required property var modelData
                textFormat: Text.StyledText
                text: "<b>" + modelData.label + "</b> : " + modelData.value
                color: AppTheme.light.text
            }
        }
    }
    Label {
        visible: jobTile.job.lastMessage !== ""
        text: jobTile.job.lastMessage
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
        color: AppTheme.light.secondaryText
    }
    RowLayout {
        Button {
            visible: jobTile.canRetry
            text: "Reessayer"
            onClicked: jobTile.retry()
        }
        Button {
            text: "Supprimer"
            onClicked: jobTile.remove()
        }
    }
}
