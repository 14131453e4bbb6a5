import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Kit
import Orvanel.Catalog

// The catalog's categories: search on articles, status filter, order and actions.
Page {
    id: catalogSettingsPage

    property var scope

    title: "Reglages - Catalogue"
    background: Rectangle { color: AppTheme.light.background }

    CatalogSettingsPageModel {
        id: settingsModel
        scope: catalogSettingsPage.scope
    }

    header: CatalogPageHeader {
        title: catalogSettingsPage.title
        onBack: catalogSettingsPage.StackView.view ? catalogSettingsPage.StackView.view.pop() : undefined
    }

    function openCategory(categoryId) {
        PageKit.pushSettingsPage(Qt.resolvedUrl("CatalogCategoryDetailsPage.qml"),
                                     { scope: catalogSettingsPage.scope, categoryId: categoryId })
    }

    function openDialog(categoryId) {
        categoryDialog.form = settingsModel.createCategoryDialog(categoryId)
        categoryDialog.open()
    }

    AccessDeniedView {
        anchors.fill: parent
        visible: !settingsModel.canManage
        message: "Cette page est reservee aux administrateurs et managers."
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: settingsModel.canManage && settingsModel.loading
    }

    Label {
        anchors.centerIn: parent
        visible: settingsModel.canManage && settingsModel.errorText !== ""
        text: settingsModel.errorText
        color: AppTheme.light.text
    }

    ScrollView {
        id: settingsScroll
        anchors.fill: parent
        contentWidth: availableWidth
        visible: settingsModel.canManage && !settingsModel.loading && settingsModel.errorText === ""

        ColumnLayout {
            width: settingsScroll.availableWidth - 32
            x: 16
            spacing: 8

            SectionCard {
                Layout.fillWidth: true
                Layout.topMargin: 16
                title: "Recherche et filtres"
                subtitle: "Retrouvez rapidement une categorie via ses produits, puis filtrez les categories actives, archivees ou toutes."

                TextField {
                    Layout.fillWidth: true
                    placeholderText: "Rechercher un produit"
                    text: settingsModel.searchText
                    onTextEdited: settingsModel.searchText = text
                }
                ProgressBar {
                    Layout.fillWidth: true
                    visible: settingsModel.searchLoading
                    indeterminate: true
                }
                StatusFilterChips {
                    current: settingsModel.statusFilter
                    onPicked: filter => settingsModel.statusFilter = filter
                }
            }

            SectionCard {
                Layout.fillWidth: true
                title: "Catalogue"
                subtitle: settingsModel.listSubtitle

                RowLayout {
                    visible: categoryRows.count === 0
                    Layout.fillWidth: true
                    BusyIndicator { visible: settingsModel.searchLoading; implicitWidth: 24; implicitHeight: 24 }
                    Label { visible: !settingsModel.searchLoading; text: "\uD83D\uDCE6" }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Label { text: settingsModel.emptyTitle; font.bold: true; color: AppTheme.light.text }
                        Label {
                            text: settingsModel.emptyText
                            color: AppTheme.light.text
                            wrapMode: Text.WordWrap
                            Layout.fillWidth: true
                        }
                    }
                }

                Repeater {
                    id: categoryRows
                    model: settingsModel.categories
                    CatalogCategoryTile {
                        id: categoryRow
                        objectName: "categoryRow"
                        required property var model
                        required property int index
                        Layout.fillWidth: true
                        entry: model
                        dragEnabled: settingsModel.reorderEnabled
                        onOpenRequested: catalogSettingsPage.openCategory(model.id)
                        onEditRequested: catalogSettingsPage.openDialog(model.id)
                        onToggleRequested: settingsModel.toggleActive(model.id)
                        onDuplicateRequested: settingsModel.duplicate(model.id)
                        onDeleteRequested: {
                            deleteDialog.categoryId = model.id
                            deleteDialog.open()
                        }
                        ReorderHandle {
                            width: 32
                            height: parent.height
                            index: categoryRow.index
                            rowHeight: categoryRow.height
                            active: settingsModel.reorderEnabled
                            onDropped: (from, to) => settingsModel.move(from, to)
                        }
                    }
                }
            }
            Item { implicitHeight: 80 }
        }
    }

    RoundButton {
        visible: settingsModel.canManage
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        text: "+ Ajouter une categorie"
        radius: 16
        onClicked: catalogSettingsPage.openDialog("")
    }

    CatalogCategoryDialog {
        id: categoryDialog
        objectName: "categoryDialog"
        anchors.centerIn: parent
        onSubmitted: settingsModel.submitCategoryDialog(form)
    }

    Dialog {
        id: deleteDialog
        property string categoryId
        anchors.centerIn: parent
        modal: true
        title: "Supprimer la categorie"
        Label { text: "Cette categorie sera supprimee seulement si elle ne contient plus aucun article." }
        footer: DialogButtonBox {
            Button { text: "Annuler"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            Button { text: "Supprimer"; highlighted: true; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted: settingsModel.remove(categoryId)
    }
}
