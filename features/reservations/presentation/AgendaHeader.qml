import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Orvanel.Reservations
import Orvanel.Theme

// The day with its arrows, the search field and the status filter with the day's counts.
Rectangle {
    id: agendaHeader

    property var pageModel
    signal addRequested()
    signal calendarRequested()
    signal shareRequested()

    // The cards' rule: spacings, texts and buttons follow the window's width; the day arrows do not.
    readonly property real layoutScale: AgendaLayout.scale(Window.width)
    readonly property real actionSide: 40 * layoutScale

    implicitHeight: headerColumn.implicitHeight + 24 * layoutScale
    color: "white"

    ColumnLayout {
        id: headerColumn
        anchors.fill: parent
        anchors.margins: 12 * agendaHeader.layoutScale
        spacing: 8 * agendaHeader.layoutScale

        RowLayout {
            Layout.fillWidth: true
            ToolButton {
                Layout.preferredWidth: 44
                Layout.preferredHeight: 44
                text: "‹"
                font.pixelSize: 22
                ToolTip.text: "Jour précédent"
                onClicked: agendaHeader.pageModel.previousDay()
            }
            Label {
                objectName: "agendaDayLabel"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: agendaHeader.pageModel.dayLabel
                font.bold: true
                font.pixelSize: AppTheme.light.headline * agendaHeader.layoutScale
                // A long day name shrinks rather than being cut.
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 12
                color: AppTheme.light.text
            }
            ToolButton {
                Layout.preferredWidth: 44
                Layout.preferredHeight: 44
                text: "›"
                font.pixelSize: 22
                ToolTip.text: "Jour suivant"
                onClicked: agendaHeader.pageModel.nextDay()
            }
        }
        // The covers, then the day's actions, on their own row so that a narrow screen keeps
        // the whole day label.
        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: agendaHeader.pageModel.coversText
                font.pixelSize: 13 * agendaHeader.layoutScale
                elide: Text.ElideRight
                color: AppTheme.light.secondaryText
            }
            ToolButton {
                objectName: "calendarButton"
                Layout.preferredWidth: agendaHeader.actionSide
                Layout.preferredHeight: agendaHeader.actionSide
                text: "📅"
                font.pixelSize: 20 * agendaHeader.layoutScale
                ToolTip.text: "Calendrier"
                Accessible.name: "Calendrier"
                onClicked: agendaHeader.calendarRequested()
            }
            ToolButton {
                objectName: "shareButton"
                Layout.preferredWidth: agendaHeader.actionSide
                Layout.preferredHeight: agendaHeader.actionSide
                text: "⇪"
                font.pixelSize: 20 * agendaHeader.layoutScale
                ToolTip.text: "Partager"
                Accessible.name: "Partager"
                onClicked: agendaHeader.shareRequested()
            }
            ToolButton {
                objectName: "addReservationButton"
                Layout.preferredWidth: agendaHeader.actionSide
                Layout.preferredHeight: agendaHeader.actionSide
                text: "+"
                font.pixelSize: 24 * agendaHeader.layoutScale
                font.bold: true
                ToolTip.text: "Nouvelle réservation"
                Accessible.name: "Nouvelle réservation"
                onClicked: agendaHeader.addRequested()
            }
        }
        TextField {
            id: searchField
            objectName: "agendaSearchField"
            Layout.fillWidth: true
            placeholderText: "Rechercher un nom, un téléphone, une note…"
            text: agendaHeader.pageModel.searchQuery
            onTextEdited: agendaHeader.pageModel.setSearchQuery(text)
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 6 * agendaHeader.layoutScale
            Repeater {
                model: [
                    { "label": "En attente", "count": agendaHeader.pageModel.plannedCount },
                    { "label": "Arrivées", "count": agendaHeader.pageModel.arrivedCount },
                    { "label": "Annulées", "count": agendaHeader.pageModel.cancelledCount }
                ]
                delegate: Button {
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    text: modelData.label + " (" + modelData.count + ")"
                    font.capitalization: Font.MixedCase
                    leftPadding: 4
                    rightPadding: 4
                    highlighted: agendaHeader.pageModel.statusFilter === index
                    onClicked: agendaHeader.pageModel.setStatusFilter(index)
                }
            }
        }
    }
}
