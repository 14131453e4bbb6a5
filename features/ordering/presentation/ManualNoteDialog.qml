import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Ordering
import Orvanel.Theme

// "Note manuelle": a free note, suggestions from the dictionary.
Dialog {
    id: noteDialog

    property var request
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(440, parent ? parent.width - 32 : 440)
    // A fixed height: the boxes that come with typing scroll inside, the buttons stay put.
    height: Math.min(520, parent ? parent.height - 32 : 520)
    modal: true
    title: "Note manuelle"
    background: Rectangle { color: "white"; radius: 22 }
    onClosed: if (request) request.dismiss()

    ManualNoteDialogModel {
        id: noteModel
        Component.onCompleted: start(noteDialog.request ? noteDialog.request.properties.currentNote : "",
                                     noteDialog.request ? noteDialog.request.properties.notes : [])
        onAccepted: (answer) => noteDialog.request.answer(answer)
    }
    Connections {
        target: noteDialog.request || null
        ignoreUnknownSignals: true
        function onSettled() { noteDialog.close() }
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        ColumnLayout {
            width: parent.width
            Label { text: "Saisir une note" }
            TextArea {
                Layout.fillWidth: true
                Layout.minimumHeight: 60
                placeholderText: "Exemple : sauce a part, sans sel, servir plus tard..."
                text: noteModel.text
                wrapMode: TextEdit.Wrap
                onTextChanged: if (text !== noteModel.text) noteModel.text = text
            }
            Label { visible: noteModel.errorText !== ""; text: noteModel.errorText; color: AppTheme.light.error }
            Label { text: "Suggestions du dico notes manuelles"; font.bold: true }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: noteModel.suggestions
                    delegate: OrderButton {
                        required property string modelData
                        text: modelData
                        onClicked: noteModel.pickSuggestion(modelData)
                    }
                }
            }
            Label { visible: noteModel.suggestions.length === 0; text: "Aucune suggestion pour cette saisie." }
            CheckBox {
                visible: noteModel.showAddToDictionary
                text: "Ajouter au dictionnaire"
                checked: noteModel.addToDictionary
                onToggled: noteModel.addToDictionary = checked
            }
            Label {
                visible: noteModel.showAddToDictionary
                text: "La note sera aussi proposee plus tard dans les remarques rapides."
                font.pixelSize: 12
                color: AppTheme.light.secondaryText
            }
        }
    }
    footer: DialogButtonBox {
        Button { visible: noteModel.canRemove; text: "Supprimer la note"; onClicked: noteDialog.request.answer(noteModel.removal()) }
        Button { text: "Annuler"; onClicked: noteDialog.close() }
        Button { text: "Valider"; onClicked: noteModel.validate() }
    }
}
