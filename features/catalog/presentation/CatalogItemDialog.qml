import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Catalog

// The article form; form is a CatalogItemDialogModel given by the page.
Dialog {
    id: itemDialog

    property CatalogItemDialogModel form

    // The confirm button: the page stores the form; the dialog closes once it is stored.
    signal submitted()

    modal: true
    title: form ? form.title : ""
    width: Math.min(580, parent ? parent.width - 32 : 580)
    height: Math.min(parent ? parent.height - 32 : 680, 680)

    // Opened again, the form starts at its top ("Nom" first), wherever it was left.
    onAboutToShow: {
        itemScroll.contentItem.contentY = 0
        itemScroll.contentItem.contentX = 0
    }

    footer: DialogButtonBox {
        Button { text: "Annuler"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
        Button {
            text: itemDialog.form ? itemDialog.form.confirmText : ""
            highlighted: true
            // Not an accept: a refused form stays open with everything typed.
            DialogButtonBox.buttonRole: DialogButtonBox.ApplyRole
        }
    }
    onApplied: submitted()

    Connections {
        target: itemDialog.form
        function onSaved() { itemDialog.close() }
    }

    ScrollView {
        id: itemScroll
        anchors.fill: parent
        // Only vertical scrolling, its bar always shown while the form is taller than the dialog.
        contentWidth: availableWidth
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        ScrollBar.vertical.policy: contentHeight > availableHeight ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        visible: itemDialog.form !== null

        ColumnLayout {
            // Clear of the vertical bar, which is drawn over the content's right edge.
            width: itemScroll.availableWidth - itemScroll.ScrollBar.vertical.width - 4
            spacing: 8

            Label { text: "Nom de l'article" }
            TextField {
                Layout.fillWidth: true
                text: itemDialog.form ? itemDialog.form.name : ""
                onTextEdited: itemDialog.form.name = text
            }
            Label { text: "Categorie" }
            ComboBox {
                Layout.fillWidth: true
                model: itemDialog.form ? itemDialog.form.categoryOptions : []
                textRole: "name"
                valueRole: "id"
                currentIndex: itemDialog.form ? indexOfValue(itemDialog.form.selectedCategoryId) : -1
                onActivated: itemDialog.form.selectCategory(currentValue)
            }
            Button {
                visible: itemDialog.form ? itemDialog.form.constitutionEnabled : false
                text: itemDialog.form ? itemDialog.form.constitutionButtonText : ""
                onClicked: {
                    constitutionDialog.form = itemDialog.form.createConstitutionDialog()
                    constitutionDialog.open()
                }
            }
            Flow {
                Layout.fillWidth: true
                spacing: 6
                visible: itemDialog.form ? itemDialog.form.constitutionEnabled : false
                Repeater {
                    model: itemDialog.form ? itemDialog.form.constituentNames : []
                    StatusChip { required property string modelData; label: modelData }
                }
            }
            Label { text: "Mode de prix" }
            ComboBox {
                Layout.fillWidth: true
                model: itemDialog.form ? itemDialog.form.price.modeOptions : []
                textRole: "label"
                valueRole: "value"
                currentIndex: itemDialog.form ? indexOfValue(itemDialog.form.price.mode) : -1
                onActivated: itemDialog.form.price.mode = currentValue
            }
            ColumnLayout {
                Layout.fillWidth: true
                visible: itemDialog.form ? itemDialog.form.price.shown : false
                Label { text: itemDialog.form ? itemDialog.form.price.onSiteLabel : "" }
                TextField {
                    Layout.fillWidth: true
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    text: itemDialog.form ? itemDialog.form.price.onSiteText : ""
                    onTextEdited: itemDialog.form.price.onSiteText = text
                }
                Label { visible: itemDialog.form ? itemDialog.form.price.showTakeaway : false; text: "Prix a emporter" }
                TextField {
                    Layout.fillWidth: true
                    visible: itemDialog.form ? itemDialog.form.price.showTakeaway : false
                    placeholderText: "Laisser vide pour reprendre le prix sur place"
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    text: itemDialog.form ? itemDialog.form.price.takeawayText : ""
                    onTextEdited: itemDialog.form.price.takeawayText = text
                }
                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: itemDialog.form ? itemDialog.form.price.note : ""
                    font.pixelSize: 12
                }
            }
            Switch {
                text: "Reprendre les TVA de la categorie"
                checked: itemDialog.form ? itemDialog.form.vat.inherits : true
                onToggled: itemDialog.form.vat.inherits = checked
            }
            Label { text: itemDialog.form ? itemDialog.form.vat.subtitle : ""; font.pixelSize: 12 }
            ColumnLayout {
                Layout.fillWidth: true
                visible: itemDialog.form ? !itemDialog.form.vat.inherits : false
                Label { text: itemDialog.form ? itemDialog.form.vat.onSiteLabel : "" }
                ComboBox {
                    Layout.fillWidth: true
                    model: itemDialog.form ? itemDialog.form.vat.options : []
                    textRole: "label"
                    valueRole: "value"
                    currentIndex: itemDialog.form ? indexOfValue(itemDialog.form.vat.onSite) : -1
                    onActivated: itemDialog.form.vat.onSite = currentValue
                }
                Label { visible: itemDialog.form ? itemDialog.form.vat.showTakeaway : false; text: "TVA a emporter produit" }
                ComboBox {
                    Layout.fillWidth: true
                    visible: itemDialog.form ? itemDialog.form.vat.showTakeaway : false
                    model: itemDialog.form ? itemDialog.form.vat.options : []
                    textRole: "label"
                    valueRole: "value"
                    currentIndex: itemDialog.form ? indexOfValue(itemDialog.form.vat.takeaway) : -1
                    onActivated: itemDialog.form.vat.takeaway = currentValue
                }
            }
            Switch {
                text: "Reprendre les imprimantes de la categorie"
                checked: itemDialog.form ? itemDialog.form.printers.inherits : true
                onToggled: itemDialog.form.printers.inherits = checked
            }
            Label { text: itemDialog.form ? itemDialog.form.printers.subtitle : ""; font.pixelSize: 12 }
            ColumnLayout {
                visible: itemDialog.form ? !itemDialog.form.printers.inherits : false
                Label {
                    visible: itemDialog.form ? printerChoices.count === 0 : false
                    text: "Aucune imprimante configuree pour le moment."
                }
                Repeater {
                    id: printerChoices
                    model: itemDialog.form ? itemDialog.form.printers.options : []
                    CheckBox {
                        required property var model
                        text: model.label
                        checked: model.checked
                        onToggled: itemDialog.form.printers.setRoleSelected(model.key, checked)
                    }
                }
            }
            Switch {
                visible: itemDialog.form ? itemDialog.form.supplements.showExcludeSwitch : false
                text: "Produit non divisible en supplements"
                checked: itemDialog.form ? itemDialog.form.supplements.excludeFromDivision : false
                onToggled: itemDialog.form.supplements.excludeFromDivision = checked
            }
            ColumnLayout {
                visible: itemDialog.form ? itemDialog.form.supplements.mandatoryEnabled : false
                Layout.fillWidth: true
                Switch {
                    text: "Supplement obligatoire"
                    checked: itemDialog.form ? itemDialog.form.supplements.requiresMandatory : false
                    onToggled: itemDialog.form.supplements.requiresMandatory = checked
                }
                Label {
                    text: "Taguer le produit et imposer une categorie de supplements precise."
                    font.pixelSize: 12
                }
                Label {
                    visible: itemDialog.form ? itemDialog.form.supplements.requiresMandatory : false
                    text: "Categorie supplements obligatoire"
                }
                ComboBox {
                    Layout.fillWidth: true
                    visible: itemDialog.form ? itemDialog.form.supplements.requiresMandatory : false
                    model: itemDialog.form ? itemDialog.form.supplements.categoryOptions : []
                    textRole: "name"
                    valueRole: "id"
                    currentIndex: itemDialog.form ? indexOfValue(itemDialog.form.supplements.mandatoryCategoryId) : -1
                    onActivated: itemDialog.form.supplements.mandatoryCategoryId = currentValue
                }
            }
        }
    }

    CatalogItemConstitutionDialog {
        id: constitutionDialog
        anchors.centerIn: parent
        onAccepted: itemDialog.form.applyConstitution(form)
    }
}
