import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Shell
import Orvanel.Kit

// Until the settings hub lands, its working entries: the catalog, the devices and printers,
// the staff accounts, the own account and the version.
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
            objectName: "connectedUsersEntry"
            Layout.fillWidth: true
            visible: entries.canManageUsers
            text: "Utilisateurs connectes"
            onClicked: PageKit.pushSettingsPage("qrc:/qt/qml/Orvanel/Users/ConnectedUsersPage.qml",
                                                    { "scope": settingsPage.scope })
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
}
