import QtQuick
import QtQuick.Controls
import Orvanel.Theme
import Orvanel.GeneralSettings

// The settings tab: one tile per settings page; it stores nothing, it only opens pages.
Page {
    id: settingsPage

    property var scope: null

    background: Rectangle { color: AppTheme.light.background }

    SettingsHubModel {
        id: hubModel
        scope: settingsPage.scope
    }

    SettingsTileList {
        anchors.fill: parent
        heading: "Reglages"
        intro: "Choisissez la page a configurer."
        tiles: hubModel.tiles
        onTileClicked: (name) => hubModel.open(name)
    }
}
