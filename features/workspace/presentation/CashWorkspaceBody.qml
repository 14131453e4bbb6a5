import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// The unpaid sessions to collect first and the last paid ones, with the workspace's buttons.
ScrollView {
    id: cashBody

    required property var pageModel
    readonly property bool compact: pageModel.compact

    clip: true
    contentWidth: availableWidth

    ColumnLayout {
        width: cashBody.availableWidth
        spacing: 12

        Flow {
            visible: !cashBody.compact
            Layout.fillWidth: true
            spacing: 10
            ActionButton {
                objectName: "cashToTicketsButton"
                filled: true
                text: "Acceder aux tickets (" + cashBody.pageModel.filteredCountText + ")"
                onClicked: cashBody.pageModel.setWorkspace(1)
            }
            ActionButton {
                text: "Exporter"
                enabled: cashBody.pageModel.exportEnabled
                onClicked: cashBody.pageModel.exportFiltered()
            }
            ActionButton {
                visible: cashBody.pageModel.cashDrawerEnabled
                text: "Ouvrir tiroir"
                onClicked: cashBody.pageModel.openCashDrawer()
            }
            ActionButton {
                visible: cashBody.pageModel.filtersActive
                text: "Reinitialiser filtres"
                onClicked: cashBody.pageModel.resetFilters()
            }
        }
        RowLayout {
            visible: cashBody.compact
            Layout.fillWidth: true
            spacing: 10
            ActionButton {
                Layout.fillWidth: true
                filled: true
                text: "Tickets"
                onClicked: cashBody.pageModel.setWorkspace(1)
            }
            ActionButton {
                Layout.fillWidth: true
                text: "Exporter"
                enabled: cashBody.pageModel.exportEnabled
                onClicked: cashBody.pageModel.exportFiltered()
            }
        }
        RowLayout {
            visible: cashBody.compact && (cashBody.pageModel.cashDrawerEnabled || cashBody.pageModel.filtersActive)
            Layout.fillWidth: true
            spacing: 10
            ActionButton {
                visible: cashBody.pageModel.cashDrawerEnabled
                Layout.fillWidth: true
                text: "Tiroir"
                onClicked: cashBody.pageModel.openCashDrawer()
            }
            ActionButton {
                visible: cashBody.pageModel.filtersActive
                Layout.fillWidth: true
                text: "Reset"
                onClicked: cashBody.pageModel.resetFilters()
            }
        }
        CashTicketSection {
            objectName: "unpaidSection"
            Layout.fillWidth: true
            compact: cashBody.compact
            title: cashBody.compact ? "A encaisser" : "Encaissement prioritaire"
            subtitle: cashBody.pageModel.unpaidSubtitle
            emptyText: "Aucun ticket a encaisser maintenant."
            rows: cashBody.pageModel.unpaidRows
            onOpened: id => cashBody.pageModel.openTicketFromCash(id)
        }
        CashTicketSection {
            objectName: "paidSection"
            Layout.fillWidth: true
            compact: cashBody.compact
            title: cashBody.compact ? "Recents regles" : "Derniers tickets regles"
            subtitle: cashBody.pageModel.paidSubtitle
            emptyText: "Aucun ticket regle sur la vue active."
            rows: cashBody.pageModel.paidRows
            onOpened: id => cashBody.pageModel.openTicketFromCash(id)
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: totals.implicitHeight + 24
            radius: 16
            color: "white"
            border.color: AppTheme.light.panelBorder
            Flow {
                id: totals
                anchors.fill: parent
                anchors.margins: 12
                spacing: 8
                Repeater {
                    model: cashBody.pageModel.cashTotals
                    Pill { required property string modelData; text: modelData; tone: AppTheme.light.chipText }
                }
            }
        }
    }
}
