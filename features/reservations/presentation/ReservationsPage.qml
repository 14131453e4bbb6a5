import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Reservations

// The reservations agenda: the header above the day's services, the search results, or an
// empty or error view. A quick horizontal drag changes the day.
Page {
    id: reservationsPage

    property var scope
    property string reservationId

    background: Rectangle { color: AppTheme.light.background }
    font.capitalization: Font.MixedCase

    ReservationsPageModel {
        id: agendaModel
        scope: reservationsPage.scope
        reservationId: reservationsPage.reservationId
    }

    AgendaCardActionsModel {
        id: cardActions
        scope: reservationsPage.scope
    }

    header: AgendaHeader {
        pageModel: agendaModel
        onShareRequested: cardActions.shareDay()
        onAddRequested: reservationsPage.openDialog(addDialogComponent, { "initialDay": agendaModel.selectedDay })
        onCalendarRequested: reservationsPage.openDialog(calendarDialogComponent, { "selectedDay": agendaModel.selectedDay })
    }

    // Each dialog is made when asked for and destroyed once closed.
    function openDialog(component, properties) {
        const dialog = component.createObject(reservationsPage, Object.assign({ "scope": reservationsPage.scope }, properties))
        dialog.closed.connect(() => dialog.destroy())
        dialog.open()
        return dialog
    }
    function editReservation(id) {
        openDialog(editDialogComponent, { "editedReservationId": id })
    }

    Component { id: addDialogComponent; AddReservationDialog {} }
    Component { id: editDialogComponent; EditReservationDialog {} }
    Component {
        id: calendarDialogComponent
        ReservationCalendarDialog { onDayChosen: day => agendaModel.selectDay(day) }
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: agendaModel.body.loading
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(420, parent.width - 32)
        visible: !agendaModel.body.loading && agendaModel.body.errorMessage !== ""
        Label { text: "\u26A0"; font.pixelSize: 34; color: AppTheme.light.error }
        Label { text: "Accès ou chargement impossible"; font.bold: true; color: AppTheme.light.error }
        Label { Layout.fillWidth: true; text: agendaModel.body.errorMessage; wrapMode: Text.Wrap }
        Label { Layout.fillWidth: true; text: agendaModel.body.errorDetail; wrapMode: Text.Wrap; color: AppTheme.light.secondaryText }
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(420, parent.width - 32)
        visible: !agendaModel.body.loading && agendaModel.body.errorMessage === "" && sectionsRepeater.count === 0
        Label {
            objectName: "agendaEmptyIcon"
            Layout.alignment: Qt.AlignHCenter
            // Search without a match, or a day without a reservation under the filter.
            text: agendaModel.filter.searchActive ? "\u2298" : "\uD83D\uDCC5"
            font.pixelSize: 34
            color: AppTheme.light.secondaryText
        }
        Label {
            objectName: "agendaEmptyTitle"
            Layout.alignment: Qt.AlignHCenter
            text: agendaModel.body.emptyTitle
            font.bold: true
            font.pixelSize: 18
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: agendaModel.body.emptyMessage
            wrapMode: Text.Wrap
            color: AppTheme.light.secondaryText
        }
    }

    Flickable {
        id: agendaFlick
        anchors.fill: parent
        contentHeight: sectionsColumn.implicitHeight + 32
        clip: true
        visible: sectionsRepeater.count > 0

        ColumnLayout {
            id: sectionsColumn
            x: 14
            y: 14
            width: agendaFlick.width - 28
            spacing: 18
            HighlightedReservationBanner {
                Layout.fillWidth: true
                visible: agendaModel.body.bannerReservationId !== ""
                line: agendaModel.body.bannerLine
                onClearRequested: agendaModel.body.clearHighlight()
                onOpenRequested: reservationsPage.editReservation(agendaModel.body.bannerReservationId)
            }
            Rectangle {
                objectName: "searchSummaryCard"
                visible: agendaModel.filter.searchActive
                Layout.fillWidth: true
                implicitHeight: summaryRow.implicitHeight + 20
                radius: 14
                color: "#F1F7F2"
                border.color: "#CFE3D4"
                RowLayout {
                    id: summaryRow
                    anchors.fill: parent
                    anchors.margins: 10
                    spacing: 10
                    Label { text: "⌕"; font.pixelSize: 22; color: "#0F5C2E" }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label { text: "Recherche active"; font.bold: true; color: "#0F5C2E" }
                        Label {
                            objectName: "searchSummaryLine"
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            text: agendaModel.filter.searchSummary
                            color: AppTheme.light.text
                        }
                    }
                }
            }
            // A positioner: the sections come and go with the day and the search, and a Quick
            // Layout of Qt 6.4 may read a section its Repeater has just let go.
            Column {
                id: sectionsList
                Layout.fillWidth: true
                visible: sectionsRepeater.count > 0
                spacing: sectionsColumn.spacing
                Repeater {
                    id: sectionsRepeater
                    model: agendaModel.body.sections
                    delegate: AgendaSection {
                        required property var model
                        // The layout's width: a width of the column's own would loop.
                        width: sectionsColumn.width
                        section: model
                        showDate: agendaModel.filter.searchActive
                        onEditRequested: id => reservationsPage.editReservation(id)
                        actions: cardActions
                    }
                }
            }
        }
    }

    DragHandler {
        target: null
        xAxis.enabled: true
        yAxis.enabled: false
        onActiveChanged: {
            if (!active)
                agendaModel.dragEnded(centroid.velocity.x)
        }
    }
}
