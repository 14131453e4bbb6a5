import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// A service of the day, or the search results: its title, its subtitle and its cards.
ColumnLayout {
    id: agendaSection

    property var section: ({})
    property bool showDate: false
    property var actions
    signal editRequested(string reservationId)

    spacing: 8

    Label {
        text: agendaSection.section.title || ""
        font.bold: true
        font.pixelSize: 18
        color: AppTheme.light.text
    }
    Label {
        text: agendaSection.section.subtitle || ""
        color: AppTheme.light.secondaryText
    }
    Label {
        visible: (agendaSection.section.cards || []).length === 0
        text: "Aucune réservation pour ce service."
        color: AppTheme.light.secondaryText
    }
    Repeater {
        model: agendaSection.section.cards || []
        delegate: AgendaReservationCard {
            required property var modelData
            Layout.fillWidth: true
            card: modelData
            showDate: agendaSection.showDate
            actions: agendaSection.actions
            onEditRequested: agendaSection.editRequested(card.id)
        }
    }
}
