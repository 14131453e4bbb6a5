import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Kit

// "Tester dans le catalogue": the catalog, and an active category when the page offers it.
SectionCard {
    id: shortcutsCard

    property var rulesModel
    property bool categoryShortcut: true
    property string catalogSubtitle: "Role : acceder rapidement a la liste des categories pour verifier le comportement global du catalogue."
    signal openCatalog()
    signal openCategory()

    Layout.fillWidth: true
    title: "Tester dans le catalogue"

    ItemDelegate {
        Layout.fillWidth: true
        onClicked: shortcutsCard.openCatalog()
        contentItem: ColumnLayout {
            Label { text: "Ouvrir le catalogue"; font.bold: true }
            Label { text: shortcutsCard.catalogSubtitle; wrapMode: Text.WordWrap; Layout.fillWidth: true }
        }
    }
    ItemDelegate {
        Layout.fillWidth: true
        visible: shortcutsCard.categoryShortcut
        enabled: shortcutsCard.rulesModel.testCategoryId !== ""
        onClicked: shortcutsCard.openCategory()
        contentItem: ColumnLayout {
            Label { text: shortcutsCard.rulesModel.testShortcutTitle; font.bold: true }
            Label {
                text: shortcutsCard.rulesModel.testShortcutSubtitle
                wrapMode: Text.WordWrap
                Layout.fillWidth: true
            }
        }
    }
}
