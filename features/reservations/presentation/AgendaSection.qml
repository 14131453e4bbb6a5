import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// A service of the day, or the search results: a white bordered block with its title, its
// subtitle, its count, a status chip and a covers chip, then its cards.
Rectangle {
    id: agendaSection

    property var section: ({})
    property bool showDate: false
    // Search results: slightly tighter.
    property bool compact: showDate
    property var actions
    signal editRequested(string reservationId)

    // A list model of the section's cards.
    readonly property var cards: section.cards || null

    implicitHeight: sectionColumn.implicitHeight + 2 * sectionColumn.anchors.margins
    radius: 16
    color: "white"
    border.color: "#E3E6EA"

    component InfoChip: Rectangle {
        property string icon
        property string label
        implicitWidth: chipRow.implicitWidth + 16
        implicitHeight: 26
        radius: 13
        color: "#F3F5F7"
        Row {
            id: chipRow
            anchors.centerIn: parent
            spacing: 4
            Text { text: icon; font.pixelSize: 13; color: AppTheme.light.secondaryText; anchors.verticalCenter: parent.verticalCenter }
            Text { text: label; font.pixelSize: 13; color: AppTheme.light.text; anchors.verticalCenter: parent.verticalCenter }
        }
    }

    ColumnLayout {
        id: sectionColumn
        anchors.fill: parent
        anchors.margins: agendaSection.compact ? 10 : 12
        spacing: agendaSection.compact ? 8 : 10

        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Label {
                    Layout.fillWidth: true
                    text: agendaSection.section.title || ""
                    font.bold: true
                    font.pixelSize: 18
                    elide: Text.ElideRight
                    color: AppTheme.light.text
                }
                Label {
                    Layout.fillWidth: true
                    text: agendaSection.section.subtitle || ""
                    elide: Text.ElideRight
                    color: AppTheme.light.secondaryText
                }
            }
            Rectangle {
                objectName: "sectionCount"
                readonly property int count: agendaSection.section.count || 0
                implicitWidth: Math.max(30, countText.implicitWidth + 14)
                implicitHeight: 26
                radius: 13
                color: "#EAF5EC"
                Text {
                    id: countText
                    anchors.centerIn: parent
                    text: parent.count
                    font.bold: true
                    color: "#0F5C2E"
                }
            }
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            InfoChip {
                objectName: "sectionStatusChip"
                icon: agendaSection.section.statusIcon || ""
                label: agendaSection.section.statusChip || ""
            }
            InfoChip {
                objectName: "sectionCoversChip"
                icon: "\uD83D\uDC65"
                label: agendaSection.section.coversChip || ""
            }
        }
        Rectangle {
            visible: cardsRepeater.count === 0
            Layout.fillWidth: true
            implicitHeight: emptyColumn.implicitHeight + 20
            radius: 12
            color: "#F5F6F8"
            ColumnLayout {
                id: emptyColumn
                anchors.centerIn: parent
                width: parent.width - 20
                spacing: 2
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: "Aucune réservation"
                    font.bold: true
                    color: AppTheme.light.text
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: "Cette section est vide pour le filtre actuel."
                    color: AppTheme.light.secondaryText
                }
            }
        }
        // A positioner: cards come and go with their status, and a Quick Layout of Qt 6.4 may
        // read a card its Repeater has just let go.
        Column {
            id: cardsColumn
            Layout.fillWidth: true
            visible: cardsRepeater.count > 0
            spacing: sectionColumn.spacing
            Repeater {
                id: cardsRepeater
                model: agendaSection.cards
                delegate: AgendaReservationCard {
                    required property var model
                    width: sectionColumn.width
                    card: model
                    showDate: agendaSection.showDate
                    actions: agendaSection.actions
                    onEditRequested: agendaSection.editRequested(card.id)
                }
            }
        }
    }
}
