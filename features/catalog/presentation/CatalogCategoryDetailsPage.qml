import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Kit
import Orvanel.Catalog

// One category: what its articles inherit, and the article list with its actions.
Page {
    id: detailsPage

    property var scope
    property string categoryId

    title: detailsModel.title
    background: Rectangle { color: AppTheme.light.background }

    CatalogCategoryDetailsModel {
        id: detailsModel
        scope: detailsPage.scope
        categoryId: detailsPage.categoryId
    }

    header: CatalogPageHeader {
        visible: detailsModel.pageState !== CatalogCategoryDetailsModel.Loading
        title: detailsPage.title
        onBack: detailsPage.StackView.view ? detailsPage.StackView.view.pop() : undefined
    }

    function openDialog(itemId) {
        const form = detailsModel.createItemDialog(itemId)
        if (!form)
            return
        itemDialog.form = form
        itemDialog.open()
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: detailsModel.pageState === CatalogCategoryDetailsModel.Loading
    }

    Label {
        anchors.centerIn: parent
        visible: detailsModel.pageState === CatalogCategoryDetailsModel.Message
        text: detailsModel.messageText
        color: AppTheme.light.text
    }

    ScrollView {
        id: detailsScroll
        anchors.fill: parent
        contentWidth: availableWidth
        visible: detailsModel.pageState === CatalogCategoryDetailsModel.Ready

        ColumnLayout {
            width: detailsScroll.availableWidth - 32
            x: 16
            spacing: 8

            SectionCard {
                Layout.fillWidth: true
                Layout.topMargin: 16
                title: "Catégorie"
                subtitle: "Paramètres hérités par défaut pour les articles."

                GridLayout {
                    columns: 2
                    Label { text: "TVA sur place"; font.bold: true }
                    Label { text: detailsModel.inherited.vatOnSiteText }
                    Label { text: "TVA à emporter"; font.bold: true }
                    Label { text: detailsModel.inherited.vatTakeawayText }
                    Label { text: "Imprimantes par défaut"; font.bold: true }
                    Label { text: detailsModel.inherited.printersText }
                    Label { visible: detailsModel.inherited.isSupplementCategory; text: "Type de catégorie"; font.bold: true }
                    Label { visible: detailsModel.inherited.isSupplementCategory; text: "Catégorie suppléments" }
                    Label { visible: detailsModel.inherited.divisibilityText !== ""; text: "Divisibilité"; font.bold: true }
                    Label { visible: detailsModel.inherited.divisibilityText !== ""; text: detailsModel.inherited.divisibilityText }
                }
                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: "Les articles peuvent hériter des TVA et des imprimantes de cette catégorie, ou utiliser des valeurs personnalisées."
                }
            }

            SectionCard {
                Layout.fillWidth: true
                title: "Recherche et filtres"
                subtitle: "Retrouvez rapidement un article actif, archivé ou tous les articles."

                TextField {
                    Layout.fillWidth: true
                    placeholderText: "Rechercher un article"
                    text: detailsModel.articles.searchText
                    onTextEdited: detailsModel.articles.searchText = text
                }
                StatusFilterChips {
                    current: detailsModel.articles.statusFilter
                    onPicked: filter => detailsModel.articles.statusFilter = filter
                }
            }

            SectionCard {
                Layout.fillWidth: true
                title: "Articles"
                subtitle: detailsModel.articles.subtitle

                RowLayout {
                    visible: articleRows.count === 0
                    Layout.fillWidth: true
                    Label { text: "\u2630" }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Label { text: "Aucun article visible"; font.bold: true }
                        Label {
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            text: "Le formulaire préremplit les TVA et les imprimantes depuis la catégorie, avec possibilité de les surcharger."
                        }
                    }
                }

                Repeater {
                    id: articleRows
                    model: detailsModel.articles.items
                    CatalogItemTile {
                        id: itemRow
                        objectName: "articleRow"
                        required property var model
                        required property int index
                        Layout.fillWidth: true
                        entry: model
                        dragEnabled: detailsModel.articles.reorderEnabled
                        onEditRequested: detailsPage.openDialog(model.id)
                        onToggleRequested: detailsModel.toggleActive(model.id)
                        onDuplicateRequested: detailsModel.duplicate(model.id)
                        onDeleteRequested: {
                            deleteDialog.itemId = model.id
                            deleteDialog.open()
                        }
                        ReorderHandle {
                            width: 32
                            height: parent.height
                            index: itemRow.index
                            rowHeight: itemRow.height
                            active: detailsModel.articles.reorderEnabled
                            onDropped: (from, to) => detailsModel.move(from, to)
                        }
                    }
                }
            }
            Item { implicitHeight: 80 }
        }
    }

    RoundButton {
        visible: detailsModel.pageState === CatalogCategoryDetailsModel.Ready
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        radius: 16
        text: "+ Ajouter un article"
        onClicked: detailsPage.openDialog("")
    }

    CatalogItemDialog {
        id: itemDialog
        objectName: "itemDialog"
        anchors.centerIn: parent
        onSubmitted: detailsModel.submitItemDialog(form)
    }

    Dialog {
        id: deleteDialog
        property string itemId
        anchors.centerIn: parent
        modal: true
        title: "Supprimer l’article"
        Label { text: "Cet article sera supprimé du catalogue. Cette action est irréversible." }
        footer: DialogButtonBox {
            Button { text: "Annuler"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            Button { text: "Supprimer"; highlighted: true; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted: detailsModel.remove(itemId)
    }
}
