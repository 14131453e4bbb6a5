import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Adds or edits a custom reservation field; a blank label keeps the dialog open.
Dialog {
    id: fieldDialog

    property var pageModel
    // The edited field {id, label, visible}, or null to add one.
    property var initialField: null

    title: initialField ? "Modifier le champ personnalisé" : "Ajouter un champ personnalisé"
    modal: true
    // Button texts are shown as written.
    font.capitalization: Font.MixedCase
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: parent && parent.width > 520 ? 460 : (parent ? parent.width * 0.92 : 460)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    contentItem: ColumnLayout {
        spacing: 8
        Label { text: "Titre ou libellé" }
        TextField {
            id: labelField
            objectName: "customFieldLabel"
            Layout.fillWidth: true
            placeholderText: "Exemple : E-mail"
            text: fieldDialog.initialField ? fieldDialog.initialField.label : ""
        }
        RowLayout {
            Layout.fillWidth: true
            Label { Layout.fillWidth: true; text: "Visible dans la réservation" }
            Switch {
                id: visibleSwitch
                checked: fieldDialog.initialField ? fieldDialog.initialField.visible : true
            }
        }
    }
    footer: DialogButtonBox {
        Button { text: "Annuler"; onClicked: fieldDialog.close() }
        Button {
            objectName: "customFieldConfirm"
            text: fieldDialog.initialField ? "Enregistrer" : "Ajouter"
            highlighted: true
            onClicked: {
                if (fieldDialog.pageModel.submitCustomField(fieldDialog.initialField ? fieldDialog.initialField.id : "",
                                                            labelField.text, visibleSwitch.checked))
                    fieldDialog.close()
            }
        }
    }
}
