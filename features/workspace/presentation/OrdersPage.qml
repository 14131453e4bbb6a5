import QtQuick
import QtQuick.Controls
import Orvanel.Workspace
import QtQuick.Layouts
import Orvanel.Theme

// The closed sessions of the last 30 days: the cash workspace and the tickets workspace
// with its list and, from a body of 980 px, the selected session beside it.
Page {
    id: ordersPage

    property var scope
    property bool showAppBar: false
    readonly property OrdersPageModel model: pageModel
    // Phones, tablets and short windows get the compact page (sheets instead of bars).
    property real windowWidth: Window.window ? Window.window.width : width
    property real windowHeight: Window.window ? Window.window.height : height
    // From this body width the selected ticket shows beside the list rather than in a sheet.
    readonly property real sidePanelMinWidth: 980

    background: Rectangle { color: AppTheme.light.background }

    OrdersPageModel {
        id: pageModel
        scope: ordersPage.scope
        compact: ordersPage.windowWidth < 700 || ordersPage.windowHeight < 900
                 || (ordersPage.windowWidth < 1200 && ordersPage.windowHeight < 1150)
        sidePanel: body.width >= ordersPage.sidePanelMinWidth
        onDetailSheetRequested: id => detailSheet.show(id)
    }

    header: ToolBar {
        visible: ordersPage.showAppBar && !pageModel.buildFailed
        height: visible ? implicitHeight : 0
        background: Rectangle { color: AppTheme.light.surface }
        RowLayout {
            anchors.fill: parent
            ToolButton { text: "\u2190"; onClicked: ordersPage.StackView.view ? ordersPage.StackView.view.pop() : undefined }
            Label { text: "Tickets"; font.pixelSize: AppTheme.light.appBarTitle; font.bold: true; Layout.fillWidth: true }
        }
    }

    OrdersPageErrorState {
        objectName: "ordersErrorState"
        anchors.fill: parent
        visible: pageModel.buildFailed
        onResetRequested: pageModel.resetFromErrorView()
    }

    ColumnLayout {
        id: content
        visible: !pageModel.buildFailed
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        WorkspaceSwitcher { Layout.fillWidth: true; pageModel: pageModel }

        // The tickets workspace's header.
        Flow {
            visible: pageModel.workspace === 1 && pageModel.compact
            Layout.fillWidth: true
            spacing: 6
            Repeater {
                model: pageModel.list.quickStats
                MetricChip { required property var model; label: model.label; value: model.value; icon: model.icon }
            }
        }
        TicketsSummaryHeader {
            objectName: "summaryHeader"
            visible: pageModel.workspace === 1 && !pageModel.compact
            Layout.fillWidth: true
            metrics: pageModel.list.summaryMetrics
        }
        TextField {
            objectName: "ticketsSearchField"
            visible: pageModel.workspace === 1
            Layout.fillWidth: true
            placeholderText: "\uD83D\uDD0D Rechercher en caisse: table, client, article..."
            text: pageModel.filters.searchText
            onTextEdited: pageModel.filters.setSearchText(text)
        }
        RowLayout {
            visible: pageModel.workspace === 1 && pageModel.compact
            Layout.fillWidth: true
            spacing: 10
            ActionButton {
                objectName: "filtersButton"
                Layout.fillWidth: true
                text: pageModel.filters.buttonLabel
                onClicked: filtersSheet.open()
            }
            ActionButton {
                Layout.fillWidth: true
                text: "Exporter"
                enabled: pageModel.list.exportEnabled
                onClicked: pageModel.list.exportFiltered()
            }
        }
        TicketsFilterBar {
            visible: pageModel.workspace === 1 && !pageModel.compact
            Layout.fillWidth: true
            pageModel: pageModel
        }
        CashWorkspaceHeader {
            visible: pageModel.workspace === 0
            Layout.fillWidth: true
            pageModel: pageModel
        }

        Item {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true

            CashWorkspaceBody {
                anchors.fill: parent
                visible: pageModel.workspace === 0
                pageModel: pageModel
            }
            CenteredMessage {
                objectName: "emptyTicketsState"
                anchors.fill: parent
                visible: pageModel.workspace === 1 && pageModel.list.count === 0
                icon: "\uD83D\uDCC3"
                text: pageModel.list.emptyText
            }
            RowLayout {
                anchors.fill: parent
                visible: pageModel.workspace === 1 && pageModel.list.count > 0
                spacing: 12

                TicketsList {
                    objectName: "ticketsList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 9
                    pageModel: pageModel
                }
                CenteredMessage {
                    objectName: "noTicketSelectedPanel"
                    visible: pageModel.sidePanel && pageModel.detail.selectedId === ""
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 8
                    panel: true
                    text: "Selectionnez une session pour afficher le detail ticket."
                }
                TicketDetailPanel {
                    objectName: "sideDetailPanel"
                    visible: pageModel.sidePanel && pageModel.detail.selectedId !== ""
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 8
                    pageModel: pageModel
                    detail: pageModel.detail.shown
                    compact: pageModel.compact
                    onPreviewModeChosen: mode => pageModel.detail.setPreviewMode(mode)
                    onRelatedChosen: id => pageModel.detail.select(id)
                }
            }
        }
    }

    TicketDetailSheet { id: detailSheet; objectName: "ticketDetailSheet"; pageModel: pageModel }
    TicketsFiltersSheet { id: filtersSheet; objectName: "filtersSheet"; pageModel: pageModel }
}
