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
                text: "Acceder aux tickets (" + cashBody.pageModel.list.countText + ")"
                onClicked: cashBody.pageModel.setWorkspace(1)
            }
            ActionButton {
                text: "Exporter"
                enabled: cashBody.pageModel.list.exportEnabled
                onClicked: cashBody.pageModel.list.exportFiltered()
            }
            ActionButton {
                visible: cashBody.pageModel.cash.drawerEnabled
                text: "Ouvrir tiroir"
                onClicked: cashBody.pageModel.cash.openDrawer()
            }
            ActionButton {
                visible: cashBody.pageModel.filters.active
                text: "Reinitialiser filtres"
                onClicked: cashBody.pageModel.filters.reset()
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
                enabled: cashBody.pageModel.list.exportEnabled
                onClicked: cashBody.pageModel.list.exportFiltered()
            }
        }
        RowLayout {
            visible: cashBody.compact && (cashBody.pageModel.cash.drawerEnabled || cashBody.pageModel.filters.active)
            Layout.fillWidth: true
            spacing: 10
            ActionButton {
                visible: cashBody.pageModel.cash.drawerEnabled
                Layout.fillWidth: true
                text: "Tiroir"
                onClicked: cashBody.pageModel.cash.openDrawer()
            }
            ActionButton {
                visible: cashBody.pageModel.filters.active
                Layout.fillWidth: true
                text: "Reset"
                onClicked: cashBody.pageModel.filters.reset()
            }
        }
        CashTicketSection {
            objectName: "unpaidSection"
            Layout.fillWidth: true
            compact: cashBody.compact
            title: cashBody.compact ? "A encaisser" : "Encaissement prioritaire"
            subtitle: cashBody.pageModel.cash.unpaidSubtitle
            emptyText: "Aucun ticket a encaisser maintenant."
            rows: cashBody.pageModel.cash.unpaidRows
            onOpened: id => cashBody.pageModel.cash.openTicket(id)
        }
        CashTicketSection {
            objectName: "paidSection"
            Layout.fillWidth: true
            compact: cashBody.compact
            title: cashBody.compact ? "Recents regles" : "Derniers tickets regles"
            subtitle: cashBody.pageModel.cash.paidSubtitle
            emptyText: "Aucun ticket regle sur la vue active."
            rows: cashBody.pageModel.cash.paidRows
            onOpened: id => cashBody.pageModel.cash.openTicket(id)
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
                    model: cashBody.pageModel.cash.totals
                    Pill { required property string modelData; text: modelData; tone: AppTheme.light.chipText }
                }
            }
        }
    }
}
