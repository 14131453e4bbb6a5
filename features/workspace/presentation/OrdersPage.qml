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

    background: Rectangle { color: AppTheme.light.background }

    OrdersPageModel {
        id: pageModel
        scope: ordersPage.scope
        windowWidth: ordersPage.Window.window ? ordersPage.Window.window.width : ordersPage.width
        windowHeight: ordersPage.Window.window ? ordersPage.Window.window.height : ordersPage.height
        bodyWidth: body.width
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
                model: pageModel.quickStats
                MetricChip { required property var modelData; label: modelData.label; value: modelData.value; icon: modelData.icon }
            }
        }
        TicketsSummaryHeader {
            objectName: "summaryHeader"
            visible: pageModel.workspace === 1 && !pageModel.compact
            Layout.fillWidth: true
            metrics: pageModel.summaryMetrics
        }
        TextField {
            objectName: "ticketsSearchField"
            visible: pageModel.workspace === 1
            Layout.fillWidth: true
            placeholderText: "\uD83D\uDD0D Rechercher en caisse: table, client, article..."
            text: pageModel.searchText
            onTextEdited: pageModel.setSearchText(text)
        }
        RowLayout {
            visible: pageModel.workspace === 1 && pageModel.compact
            Layout.fillWidth: true
            spacing: 10
            ActionButton {
                objectName: "filtersButton"
                Layout.fillWidth: true
                text: pageModel.filtersButtonLabel
                onClicked: filtersSheet.open()
            }
            ActionButton {
                Layout.fillWidth: true
                text: "Exporter"
                enabled: pageModel.exportEnabled
                onClicked: pageModel.exportFiltered()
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
                visible: pageModel.workspace === 1 && pageModel.filteredCount === 0
                icon: "\uD83E\uDDFE"
                text: pageModel.emptyText
            }
            RowLayout {
                anchors.fill: parent
                visible: pageModel.workspace === 1 && pageModel.filteredCount > 0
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
                    visible: pageModel.sidePanel && pageModel.selectedId === ""
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 8
                    panel: true
                    text: "Selectionnez une session pour afficher le detail ticket."
                }
                TicketDetailPanel {
                    objectName: "sideDetailPanel"
                    visible: pageModel.sidePanel && pageModel.selectedId !== ""
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 8
                    pageModel: pageModel
                    detail: pageModel.detail
                    compact: pageModel.compact
                    onPreviewModeChosen: mode => pageModel.setPreviewMode(mode)
                    onRelatedChosen: id => pageModel.select(id)
                }
            }
        }
    }

    TicketDetailSheet { id: detailSheet; objectName: "ticketDetailSheet"; pageModel: pageModel }
    TicketsFiltersSheet { id: filtersSheet; objectName: "filtersSheet"; pageModel: pageModel }
}
