import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// One section of the cash workspace: title, subtitle and a row per session, or the empty text.
Rectangle {
    id: cashSection

    property string title
    property string subtitle
    property string emptyText
    // Rows by session id with "title", "date", "amount" and "paid".
    property var rows
    property bool compact: false
    signal opened(string sessionId)

    implicitHeight: column.implicitHeight + 28
    radius: 16
    color: "white"
    border.color: AppTheme.light.panelBorder

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 14
        spacing: 6

        Label { text: cashSection.title; font.bold: true; font.pixelSize: 16 }
        Label { text: cashSection.subtitle; color: AppTheme.light.captionText; font.pixelSize: 12 }
        Label {
            visible: sessionRows.count === 0
            text: cashSection.emptyText
            color: AppTheme.light.captionText
            Layout.topMargin: 6
        }
        Repeater {
            id: sessionRows
            model: cashSection.rows
            delegate: ItemDelegate {
                id: row
                required property var model
                Layout.fillWidth: true
                padding: 8
                onClicked: cashSection.opened(model.id)
                contentItem: GridLayout {
                    columns: 3
                    columnSpacing: 10
                    rowSpacing: 2
                    Label {
                        text: row.model.paid ? "\u2714" : "\u23F3"
                        color: row.model.paid ? AppTheme.light.settled : AppTheme.light.attention
                        Layout.rowSpan: cashSection.compact ? 1 : 2
                    }
                    Label {
                        text: row.model.title
                        font.bold: true
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        Layout.fillWidth: true
                        Layout.columnSpan: cashSection.compact ? 2 : 1
                    }
                    Label {
                        visible: !cashSection.compact
                        text: row.model.amount
                        font.bold: true
                        Layout.rowSpan: 2
                    }
                    Label {
                        text: row.model.date
                        color: AppTheme.light.captionText
                        font.pixelSize: 12
                        Layout.fillWidth: true
                        Layout.columnSpan: cashSection.compact ? 2 : 1
                    }
                    Label { visible: cashSection.compact; text: row.model.amount; font.bold: true }
                }
            }
        }
    }
}
