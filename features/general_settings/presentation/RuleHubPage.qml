import QtQuick
import QtQuick.Controls
import Orvanel.Theme
import Orvanel.GeneralSettings

// A page of tiles leading to rule pages, under its own app bar.
Page {
    id: ruleHubPage

    property var scope
    property alias hub: hubModel.hub
    property alias heading: tileList.heading
    property alias intro: tileList.intro

    implicitWidth: 800
    implicitHeight: 900
    background: Rectangle { color: AppTheme.light.background }

    RuleHubModel {
        id: hubModel
        scope: ruleHubPage.scope
    }

    header: SettingsPageHeader {
        title: ruleHubPage.title
        onBack: ruleHubPage.StackView.view ? ruleHubPage.StackView.view.pop() : undefined
    }

    SettingsTileList {
        id: tileList
        anchors.fill: parent
        tiles: hubModel.tiles
        onTileClicked: (name) => hubModel.open(name)
    }
}
