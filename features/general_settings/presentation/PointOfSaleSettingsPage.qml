import QtQuick
import QtQuick.Controls
import Orvanel.Theme
import Orvanel.Kit
import Orvanel.GeneralSettings

// The entry to everything that configures or reviews the point of sale.
Page {
    id: pointOfSalePage

    property var scope

    title: "Reglages - Point de vente"
    implicitWidth: 800
    implicitHeight: 900
    background: Rectangle { color: AppTheme.light.background }

    PointOfSaleSettingsPageModel {
        id: pageModel
        scope: pointOfSalePage.scope
    }

    header: SettingsPageHeader {
        title: pointOfSalePage.title
        onBack: pointOfSalePage.StackView.view ? pointOfSalePage.StackView.view.pop() : undefined
    }

    AccessDeniedView {
        anchors.fill: parent
        visible: !pageModel.canManageCatalog
        message: "Cette page est reservee aux administrateurs et managers."
    }

    SettingsTileList {
        anchors.fill: parent
        visible: pageModel.canManageCatalog
        heading: "Point de vente"
        intro: "Retrouvez ici le catalogue, les regles et les rapports du point de vente."
        tiles: pageModel.tiles
        // The account form of the payment screens, for the page whose tile takes it.
        onTileClicked: (name) => pageModel.open(name,
            { "customerForm": Qt.createComponent("qrc:/qt/qml/Orvanel/Payment/CustomerAccountFormDialog.qml") })
    }
}
