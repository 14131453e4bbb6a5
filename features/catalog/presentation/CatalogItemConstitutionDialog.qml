import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Catalog

// The choice of an article's constituents; form is a CatalogItemConstitutionDialogModel.
Dialog {
    id: constitutionDialog

    property CatalogItemConstitutionDialogModel form

    modal: true
    title: "Constitution"
    width: 680
    height: Math.min(parent ? parent.height - 32 : 700, 700)

    footer: DialogButtonBox {
        Button { text: "Annuler"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
        Button { text: "Enregistrer"; highlighted: true; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
    }

    Label {
        visible: constitutionDialog.form ? !constitutionDialog.form.hasGroups : false
        text: "Aucune categorie de supplements avec articles disponibles pour le moment."
        wrapMode: Text.WordWrap
        width: 640
    }

    ColumnLayout {
        anchors.fill: parent
        visible: constitutionDialog.form ? constitutionDialog.form.hasGroups : false
        spacing: 8

        Label { text: constitutionDialog.form ? constitutionDialog.form.counterText : "" }
        RowLayout {
            Layout.fillWidth: true
            TextField {
                Layout.fillWidth: true
                placeholderText: "Rechercher un constituant"
                text: constitutionDialog.form ? constitutionDialog.form.searchText : ""
                onTextEdited: constitutionDialog.form.searchText = text
            }
            ToolButton {
                visible: constitutionDialog.form ? constitutionDialog.form.hasQuery : false
                text: "\u2715"
                onClicked: constitutionDialog.form.searchText = ""
            }
        }
        Flow {
            Layout.fillWidth: true
            spacing: 6
            Repeater {
                model: constitutionDialog.form ? constitutionDialog.form.chips : []
                Button {
                    required property var modelData
                    text: modelData.name + "  \u2715"
                    flat: true
                    onClicked: constitutionDialog.form.removeChip(modelData.key)
                }
            }
        }
        Label {
            visible: constitutionDialog.form ? constitutionDialog.form.visibleGroups.length === 0 : false
            text: constitutionDialog.form ? constitutionDialog.form.emptyText : ""
        }
        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 16
            model: constitutionDialog.form ? constitutionDialog.form.visibleGroups : []
            delegate: ColumnLayout {
                id: groupColumn
                required property var modelData
                width: ListView.view.width
                RowLayout {
                    Layout.fillWidth: true
                    Label { text: groupColumn.modelData.name; font.bold: true; Layout.fillWidth: true }
                    Label { text: groupColumn.modelData.countText }
                    Button {
                        text: "Tout"
                        enabled: groupColumn.modelData.canSelectAll
                        onClicked: constitutionDialog.form.setGroupSelection(groupColumn.modelData.categoryId, true)
                    }
                    Button {
                        text: "Vider"
                        enabled: groupColumn.modelData.canClear
                        onClicked: constitutionDialog.form.setGroupSelection(groupColumn.modelData.categoryId, false)
                    }
                }
                Repeater {
                    model: groupColumn.modelData.items
                    Frame {
                        required property var modelData
                        Layout.fillWidth: true
                        background: Rectangle {
                            color: modelData.selected ? AppTheme.light.outline : AppTheme.light.surface
                            radius: 8
                        }
                        RowLayout {
                            width: parent.width
                            ColumnLayout {
                                Layout.fillWidth: true
                                Label { text: modelData.name }
                                Label { text: modelData.detail; font.pixelSize: 12 }
                            }
                            CheckBox {
                                checked: modelData.selected
                                onToggled: constitutionDialog.form.toggleItem(groupColumn.modelData.categoryId,
                                                                              modelData.itemId, checked)
                            }
                        }
                    }
                }
            }
        }
    }
}
