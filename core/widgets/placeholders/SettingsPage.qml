import QtQuick
import QtQuick.Controls
import Orvanel.Shell
import Orvanel.SettingsKit

// Until the settings hub lands, its one working entry: the catalog administration.
PlaceholderPage {
    id: settingsPage
    title: "Reglages"

    property var scope: null

    Button {
        objectName: "catalogEntry"
        anchors.centerIn: parent
        text: "Catalogue"
        onClicked: SettingsKit.pushSettingsPage("qrc:/qt/qml/Orvanel/Catalog/CatalogSettingsPage.qml",
                                                { "scope": settingsPage.scope })
    }
}
