import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Catalog

// The category form; form is a CatalogCategoryDialogModel given by the page.
Dialog {
    id: categoryDialog

    property CatalogCategoryDialogModel form

    // The confirm button: the page stores the form; the dialog closes once it is stored.
    signal submitted()

    modal: true
    title: form ? form.title : ""
    width: Math.min(540, parent ? parent.width - 32 : 540)
    height: Math.min(parent ? parent.height - 32 : 640, 640)

    // Opened again, the form starts at its top ("Nom" first), wherever it was left.
    onAboutToShow: {
        categoryScroll.contentItem.contentY = 0
        categoryScroll.contentItem.contentX = 0
    }

    footer: DialogButtonBox {
        Button { text: "Annuler"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
        Button {
            text: categoryDialog.form ? categoryDialog.form.confirmText : ""
            highlighted: true
            // Not an accept: a refused form stays open with everything typed.
            DialogButtonBox.buttonRole: DialogButtonBox.ApplyRole
        }
    }
    onApplied: submitted()

    Connections {
        target: categoryDialog.form
        function onSaved() { categoryDialog.close() }
    }

    ScrollView {
        id: categoryScroll
        anchors.fill: parent
        // Only vertical scrolling, its bar always shown while the form is taller than the dialog.
        contentWidth: availableWidth
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        ScrollBar.vertical.policy: contentHeight > availableHeight ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        visible: categoryDialog.form !== null

        ColumnLayout {
            // Clear of the vertical bar, which is drawn over the content's right edge.
            width: categoryScroll.availableWidth - categoryScroll.ScrollBar.vertical.width - 4
            spacing: 8

            Label { text: "Nom de la catégorie" }
            TextField {
                Layout.fillWidth: true
                placeholderText: "Exemple : Boissons"
                text: categoryDialog.form ? categoryDialog.form.name : ""
                onTextEdited: categoryDialog.form.name = text
            }
            Label { text: "Préfixe catégorie" }
            TextField {
                Layout.fillWidth: true
                placeholderText: "Exemple : SND, GRL, SAL"
                text: categoryDialog.form ? categoryDialog.form.categoryPrefix : ""
                onTextEdited: categoryDialog.form.categoryPrefix = text
            }
            Label { text: "Affiché sur les tickets et dans les cartes produits."; font.pixelSize: 12 }
            Label { text: "TVA sur place" }
            ComboBox {
                Layout.fillWidth: true
                model: categoryDialog.form ? categoryDialog.form.vatOptions : []
                textRole: "label"
                valueRole: "value"
                currentIndex: categoryDialog.form ? indexOfValue(categoryDialog.form.vatOnSite) : -1
                onActivated: categoryDialog.form.vatOnSite = currentValue
            }
            Label { text: "TVA à emporter" }
            ComboBox {
                Layout.fillWidth: true
                model: categoryDialog.form ? categoryDialog.form.vatOptions : []
                textRole: "label"
                valueRole: "value"
                currentIndex: categoryDialog.form ? indexOfValue(categoryDialog.form.vatTakeaway) : -1
                onActivated: categoryDialog.form.vatTakeaway = currentValue
            }
            Switch {
                text: "Aucune imprimante autorisée"
                checked: categoryDialog.form ? categoryDialog.form.allowsNoPrinter : false
                onToggled: categoryDialog.form.allowsNoPrinter = checked
            }
            Label { text: "Autorise une catégorie sans routage impression."; font.pixelSize: 12 }
            Label { text: "Imprimantes associées"; font.bold: true }
            Label {
                visible: categoryDialog.form ? printerChoices.count === 0 : false
                text: "Aucune imprimante configurée pour le moment."
            }
            Repeater {
                id: printerChoices
                model: categoryDialog.form ? categoryDialog.form.printerOptions : []
                CheckBox {
                    required property var model
                    text: model.label
                    checked: model.checked
                    enabled: !categoryDialog.form.allowsNoPrinter
                    onToggled: categoryDialog.form.setRoleSelected(model.key, checked)
                }
            }
            Switch {
                text: "Catégorie suppléments"
                checked: categoryDialog.form ? categoryDialog.form.isSupplementCategory : false
                onToggled: categoryDialog.form.isSupplementCategory = checked
            }
            Label { text: "Visible plus tard dans le menu suppléments."; font.pixelSize: 12 }
            Switch {
                text: "Divisible en suppléments"
                checked: categoryDialog.form ? categoryDialog.form.isDivisibleInSupplements : false
                onToggled: categoryDialog.form.isDivisibleInSupplements = checked
            }
            Label { text: "Permet d’utiliser cette catégorie aussi comme base de suppléments."; font.pixelSize: 12 }
            ColumnLayout {
                visible: categoryDialog.form ? categoryDialog.form.isDivisibleInSupplements : false
                Layout.fillWidth: true
                Switch {
                    text: "Vente à la pièce"
                    checked: categoryDialog.form ? categoryDialog.form.pieceSaleEnabled : false
                    onToggled: categoryDialog.form.pieceSaleEnabled = checked
                }
                Label { text: "Autorise une vente à la pièce en lien avec la divisibilité."; font.pixelSize: 12 }
                Label { text: "Divisibilité" }
                TextField {
                    Layout.fillWidth: true
                    placeholderText: "Exemple : 6"
                    inputMethodHints: Qt.ImhDigitsOnly
                    text: categoryDialog.form ? categoryDialog.form.divisibilityText : ""
                    onTextEdited: categoryDialog.form.divisibilityText = text
                }
                Label { text: "Préfixe division" }
                TextField {
                    Layout.fillWidth: true
                    placeholderText: "Exemple : PCS"
                    text: categoryDialog.form ? categoryDialog.form.pieceSalePrefix : ""
                    onTextEdited: categoryDialog.form.pieceSalePrefix = text
                }
                Label { text: "Ajoute un préfixe en vente à la pièce. Exemple : PCS Samboussek"; font.pixelSize: 12 }
            }
        }
    }
}
