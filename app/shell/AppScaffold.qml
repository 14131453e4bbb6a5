import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Ordering
import Orvanel.Shell
import Orvanel.Boards
import Orvanel.Reservations
import Orvanel.Workspace

// The tab shell: the page of the router's location above a floating bottom bar.
Page {
    id: appScaffold

    property var scope

    background: Rectangle { color: AppTheme.light.background }

    AppScaffoldModel {
        id: scaffoldModel
        scope: appScaffold.scope
    }

    Loader {
        id: shellNavigator
        objectName: "appShellNavigator"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: tabBar.top
        sourceComponent: {
            switch (scaffoldModel.page) {
            case AppScaffoldModel.Reservations: return reservationsComponent
            case AppScaffoldModel.Tables: return tablesComponent
            case AppScaffoldModel.Takeaway: return takeawayComponent
            case AppScaffoldModel.Delivery: return deliveryComponent
            case AppScaffoldModel.Orders: return ordersComponent
            case AppScaffoldModel.Settings: return settingsComponent
            default: return notFoundComponent
            }
        }
    }

    Rectangle {
        id: tabBar
        objectName: "appTabBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.bottomMargin: 10
        height: AppTheme.light.navigationBarHeight
        radius: 22
        color: AppTheme.light.surface
        border.color: AppTheme.light.outline

        RowLayout {
            anchors.fill: parent
            spacing: 0

            Repeater {
                model: [
                    { label: "Reserv.", icon: "\uD83D\uDCC5" },
                    { label: "Salle", icon: "\uD83C\uDF7D" },
                    { label: "Emporter", icon: "\uD83D\uDECD" },
                    { label: "Livrer", icon: "\uD83D\uDE9A" },
                    { label: "Regl.", icon: "\u2699" }
                ]

                AbstractButton {
                    id: tabButton
                    required property var modelData
                    required property int index
                    readonly property bool selected: scaffoldModel.currentIndex === index

                    objectName: "tab" + index
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    onClicked: scaffoldModel.selectTab(index)

                    contentItem: Column {
                        spacing: 2
                        topPadding: 8

                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 56
                            height: 30
                            radius: 15
                            color: tabButton.selected ? Qt.rgba(0.059, 0.361, 0.180, AppTheme.light.navigationIndicatorOpacity)
                                                      : "transparent"
                            Text {
                                anchors.centerIn: parent
                                text: tabButton.modelData.icon
                                font.pixelSize: AppTheme.light.navigationIcon
                                color: tabButton.selected ? AppTheme.light.primary : AppTheme.light.secondaryText
                            }
                            Rectangle {
                                objectName: tabButton.index === 1 ? "pendingDot" : ""
                                visible: tabButton.index === 1 && scaffoldModel.showPendingDot
                                width: 10
                                height: 10
                                radius: 5
                                color: "red"
                                x: parent.width / 2 + AppTheme.light.navigationIcon / 2 - width + 2
                                y: (parent.height - AppTheme.light.navigationIcon) / 2 - 2
                            }
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: tabButton.modelData.label
                            font.pixelSize: AppTheme.light.navigationLabel
                            font.weight: tabButton.selected ? Font.Bold : Font.Medium
                            color: tabButton.selected ? AppTheme.light.primary : AppTheme.light.secondaryText
                        }
                    }
                }
            }
        }
    }

    Component {
        id: reservationsComponent
        ReservationsPage { scope: appScaffold.scope; reservationId: scaffoldModel.reservationId }
    }
    Component { id: tablesComponent; TablesPage { scope: appScaffold.scope } }
    Component { id: takeawayComponent; TakeawayPage { scope: appScaffold.scope } }
    Component { id: deliveryComponent; DeliveryPage { scope: appScaffold.scope } }
    Component {
        id: ordersComponent
        OrdersPage {
            scope: appScaffold.scope
            showAppBar: false
        }
    }
    // The boards open a session's page on the root navigator, above the tabs.
    Connections {
        target: scaffoldModel
        function onLocationChanged() {
            if (scaffoldModel.orderTableId !== "")
                OrderScreens.openRoomOrderPage(appScaffold.scope, scaffoldModel.orderTableId)
        }
    }
    Component { id: settingsComponent; SettingsPage { scope: appScaffold.scope } }
    Component { id: notFoundComponent; PlaceholderPage { title: "Page introuvable" } }
}
