import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Kit
import Orvanel.Catalog

// What the four rule pages share: access, loading and error states, and the cards' column.
Page {
    id: rulesFrame

    property var scope
    property alias rulesModel: frameModel
    default property alias cards: cardColumn.data

    background: Rectangle { color: AppTheme.light.background }

    CatalogRulesPageModel {
        id: frameModel
        scope: rulesFrame.scope
    }

    header: CatalogPageHeader {
        title: rulesFrame.title
        onBack: rulesFrame.StackView.view ? rulesFrame.StackView.view.pop() : undefined
    }

    function openCatalog() {
        PageKit.pushSettingsPage(Qt.resolvedUrl("CatalogSettingsPage.qml"), { scope: rulesFrame.scope })
    }
    function openTestCategory() {
        PageKit.pushSettingsPage(Qt.resolvedUrl("CatalogCategoryDetailsPage.qml"),
                                     { scope: rulesFrame.scope, categoryId: frameModel.testCategoryId })
    }

    AccessDeniedView {
        anchors.fill: parent
        visible: !frameModel.canManage
        message: "Cette page est reservee aux administrateurs et managers."
    }
    BusyIndicator {
        anchors.centerIn: parent
        visible: frameModel.canManage && frameModel.loading
    }
    Label {
        anchors.centerIn: parent
        visible: frameModel.canManage && frameModel.errorText !== ""
        text: frameModel.errorText
        color: AppTheme.light.text
    }

    ScrollView {
        id: rulesScroll
        anchors.fill: parent
        contentWidth: availableWidth
        visible: frameModel.canManage && !frameModel.loading && frameModel.errorText === ""

        ColumnLayout {
            id: cardColumn
            width: rulesScroll.availableWidth - 32
            x: 16
            spacing: 8
        }
    }
}
