import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Shell
import Orvanel.SettingsKit

// Until the settings hub lands, its working entries: the catalog, the staff accounts and
// the own account.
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
            onClicked: SettingsKit.pushSettingsPage("qrc:/qt/qml/Orvanel/Catalog/CatalogSettingsPage.qml",
                                                    { "scope": settingsPage.scope })
        }
        Button {
            objectName: "connectedUsersEntry"
            Layout.fillWidth: true
            visible: entries.canManageUsers
            text: "Utilisateurs connectes"
            onClicked: SettingsKit.pushSettingsPage("qrc:/qt/qml/Orvanel/SettingsUsers/ConnectedUsersPage.qml",
                                                    { "scope": settingsPage.scope })
        }
        Button {
            objectName: "myAccountEntry"
            Layout.fillWidth: true
            text: "Mon compte"
            onClicked: SettingsKit.pushSettingsPage("qrc:/qt/qml/Orvanel/SettingsAccount/MyAccountPage.qml",
                                                    { "scope": settingsPage.scope })
        }
    }
}
