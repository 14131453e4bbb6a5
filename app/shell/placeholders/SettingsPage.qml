import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Shell
import Orvanel.Kit
import Orvanel.Payment

// Until the settings hub lands, its working entries: the catalog, the devices and printers,
// the reservations, the staff accounts, the quotes, the customers, the own account and the version.
PlaceholderPage {
    id: settingsPage
    title: "Reglages"

    property var scope: null

    SettingsEntriesModel {
        id: entries
        scope: settingsPage.scope
    }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 12

        Button {
            objectName: "catalogEntry"
            Layout.fillWidth: true
            text: "Catalogue"
            onClicked: PageKit.pushSettingsPage("qrc:/qt/qml/Orvanel/Catalog/CatalogSettingsPage.qml",
                                                    { "scope": settingsPage.scope })
        }
        Button {
            objectName: "devicesAndPrintersEntry"
            Layout.fillWidth: true
            text: "Peripheriques et imprimantes"
            onClicked: PageKit.pushSettingsPage("qrc:/qt/qml/Orvanel/Printing/DevicesAndPrintersPage.qml",
                                                    { "scope": settingsPage.scope })
        }
        Button {
            objectName: "reservationsEntry"
            Layout.fillWidth: true
            text: "Reservations"
            onClicked: PageKit.pushSettingsPage("qrc:/qt/qml/Orvanel/Reservations/ReservationSettingsPage.qml",
                                                    { "scope": settingsPage.scope })
        }
        Button {
            objectName: "connectedUsersEntry"
            Layout.fillWidth: true
            visible: entries.canManageUsers
            text: "Utilisateurs connectes"
            onClicked: PageKit.pushSettingsPage("qrc:/qt/qml/Orvanel/Users/ConnectedUsersPage.qml",
                                                    { "scope": settingsPage.scope })
        }
        Button {
            objectName: "quotesEntry"
            Layout.fillWidth: true
            text: "Devis"
            onClicked: PageKit.pushSettingsPage("qrc:/qt/qml/Orvanel/Customers/QuotesPage.qml",
                                                    { "scope": settingsPage.scope })
        }
        Button {
            objectName: "customersEntry"
            Layout.fillWidth: true
            text: "Clients"
            onClicked: PageKit.pushSettingsPage("qrc:/qt/qml/Orvanel/Customers/CustomerAccountsPage.qml",
                                                    { "scope": settingsPage.scope, "customerForm": customerFormComponent })
        }
        Button {
            objectName: "appVersionEntry"
            Layout.fillWidth: true
            text: "Version application"
            onClicked: PageKit.pushSettingsPage("qrc:/qt/qml/Orvanel/GeneralSettings/AppVersionPage.qml",
                                                    { "scope": settingsPage.scope })
        }
        Button {
            objectName: "myAccountEntry"
            Layout.fillWidth: true
            text: "Mon compte"
            onClicked: PageKit.pushSettingsPage("qrc:/qt/qml/Orvanel/Account/MyAccountPage.qml",
                                                    { "scope": settingsPage.scope })
        }
    }

    Component { id: customerFormComponent; CustomerAccountFormDialog {} }
}
