import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.GeneralSettings

// An order-rule page: its app bar and its cards, scrolling, over the live counters.
Page {
    id: rulesPage

    property var scope
    readonly property alias rulesModel: pageModel
    default property alias cards: cardColumn.data

    implicitWidth: 800
    implicitHeight: 900
    background: Rectangle { color: AppTheme.light.background }

    OrderRulesPageModel {
        id: pageModel
        scope: rulesPage.scope
    }

    header: SettingsPageHeader {
        title: rulesPage.title
        onBack: rulesPage.StackView.view ? rulesPage.StackView.view.pop() : undefined
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            id: cardColumn
            x: 16
            width: parent.width - 32
            spacing: 16
            Item { Layout.preferredHeight: 0 }
        }
    }
}
