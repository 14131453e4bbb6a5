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
                model: itemDialog.form ? itemDialog.form.priceModeOptions : []
                textRole: "label"
                valueRole: "value"
                currentIndex: itemDialog.form ? indexOfValue(itemDialog.form.priceMode) : -1
                onActivated: itemDialog.form.priceMode = currentValue
            }
            ColumnLayout {
                Layout.fillWidth: true
                visible: itemDialog.form ? itemDialog.form.showPrices : false
                Label { text: itemDialog.form ? itemDialog.form.priceOnSiteLabel : "" }
                TextField {
                    Layout.fillWidth: true
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    text: itemDialog.form ? itemDialog.form.priceOnSiteText : ""
                    onTextEdited: itemDialog.form.priceOnSiteText = text
                }
                Label { visible: itemDialog.form ? itemDialog.form.showTakeawayPrice : false; text: "Prix a emporter" }
                TextField {
                    Layout.fillWidth: true
                    visible: itemDialog.form ? itemDialog.form.showTakeawayPrice : false
                    placeholderText: "Laisser vide pour reprendre le prix sur place"
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    text: itemDialog.form ? itemDialog.form.priceTakeawayText : ""
                    onTextEdited: itemDialog.form.priceTakeawayText = text
                }
                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: itemDialog.form ? itemDialog.form.priceNote : ""
                    font.pixelSize: 12
                }
            }
            Switch {
                text: "Reprendre les TVA de la categorie"
                checked: itemDialog.form ? itemDialog.form.inheritsCategoryVat : true
                onToggled: itemDialog.form.inheritsCategoryVat = checked
            }
            Label { text: itemDialog.form ? itemDialog.form.vatSubtitle : ""; font.pixelSize: 12 }
            ColumnLayout {
                Layout.fillWidth: true
                visible: itemDialog.form ? !itemDialog.form.inheritsCategoryVat : false
                Label { text: itemDialog.form ? itemDialog.form.vatOnSiteLabel : "" }
                ComboBox {
                    Layout.fillWidth: true
                    model: itemDialog.form ? itemDialog.form.vatOptions : []
                    textRole: "label"
                    valueRole: "value"
                    currentIndex: itemDialog.form ? indexOfValue(itemDialog.form.selectedVatOnSite) : -1
                    onActivated: itemDialog.form.selectedVatOnSite = currentValue
                }
                Label { visible: itemDialog.form ? itemDialog.form.showVatTakeaway : false; text: "TVA a emporter produit" }
                ComboBox {
                    Layout.fillWidth: true
                    visible: itemDialog.form ? itemDialog.form.showVatTakeaway : false
                    model: itemDialog.form ? itemDialog.form.vatOptions : []
                    textRole: "label"
                    valueRole: "value"
                    currentIndex: itemDialog.form ? indexOfValue(itemDialog.form.selectedVatTakeaway) : -1
                    onActivated: itemDialog.form.selectedVatTakeaway = currentValue
                }
            }
            Switch {
                text: "Reprendre les imprimantes de la categorie"
                checked: itemDialog.form ? itemDialog.form.inheritsCategoryPrinters : true
                onToggled: itemDialog.form.inheritsCategoryPrinters = checked
            }
            Label { text: itemDialog.form ? itemDialog.form.printerSubtitle : ""; font.pixelSize: 12 }
            ColumnLayout {
                visible: itemDialog.form ? !itemDialog.form.inheritsCategoryPrinters : false
                Label {
                    visible: itemDialog.form ? itemDialog.form.printerOptions.length === 0 : false
                    text: "Aucune imprimante configuree pour le moment."
                }
                Repeater {
                    model: itemDialog.form ? itemDialog.form.printerOptions : []
                    CheckBox {
                        required property var modelData
                        text: modelData.label
                        checked: modelData.checked
                        onToggled: itemDialog.form.setRoleSelected(modelData.key, checked)
                    }
                }
            }
            Switch {
                visible: itemDialog.form ? itemDialog.form.showExcludeSwitch : false
                text: "Produit non divisible en supplements"
                checked: itemDialog.form ? itemDialog.form.excludeFromSupplementsDivision : false
                onToggled: itemDialog.form.excludeFromSupplementsDivision = checked
            }
            ColumnLayout {
                visible: itemDialog.form ? itemDialog.form.mandatorySupplementsEnabled : false
                Layout.fillWidth: true
                Switch {
                    text: "Supplement obligatoire"
                    checked: itemDialog.form ? itemDialog.form.requiresMandatorySupplement : false
                    onToggled: itemDialog.form.requiresMandatorySupplement = checked
                }
                Label {
                    text: "Taguer le produit et imposer une categorie de supplements precise."
                    font.pixelSize: 12
                }
                Label {
                    visible: itemDialog.form ? itemDialog.form.requiresMandatorySupplement : false
                    text: "Categorie supplements obligatoire"
                }
                ComboBox {
                    Layout.fillWidth: true
                    visible: itemDialog.form ? itemDialog.form.requiresMandatorySupplement : false
                    model: itemDialog.form ? itemDialog.form.supplementCategoryOptions : []
                    textRole: "name"
                    valueRole: "id"
                    currentIndex: itemDialog.form ? indexOfValue(itemDialog.form.mandatorySupplementCategoryId) : -1
                    onActivated: itemDialog.form.mandatorySupplementCategoryId = currentValue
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
