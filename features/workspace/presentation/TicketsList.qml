import QtQuick
import QtQuick.Controls
import Orvanel.Workspace
import QtQuick.Layouts

// The filtered sessions grouped by closing day; rows are built as they scroll into view.
ListView {
    id: ticketsList

    required property var pageModel

    clip: true
    spacing: 10
    model: pageModel.list.tickets
    reuseItems: true

    delegate: ColumnLayout {
        id: row
        required property var card
        required property string dayHeader
        required property bool selected
        required property string sessionId
        width: ListView.view.width
        spacing: 6

        Label {
            visible: row.dayHeader !== ""
            text: row.dayHeader
            font.bold: true
            font.pixelSize: 15
            Layout.topMargin: 6
        }
        TicketCard {
            Layout.fillWidth: true
            card: row.card
            selected: row.selected
            compact: ticketsList.pageModel.compact
            onClicked: ticketsList.pageModel.detail.select(row.sessionId)
            onPreviewRequested: ticketsList.pageModel.detailSheetRequested(row.sessionId)
            onPrintRequested: ticketsList.pageModel.detail.run(TicketKinds.PrintNote, row.sessionId)
        }
    }
}
