import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Kit
import Orvanel.GeneralSettings

// The quick remarks that order taking proposes under "Cuisson / remarque"; each change is
// saved at once and the list shown is always the stored one.
Page {
    id: notesPage

    property var scope

    title: "Point de vente - Dico Notes manuelles"
    implicitWidth: 800
    implicitHeight: 900
    background: Rectangle { color: AppTheme.light.background }

    ManualNotesDictionaryPageModel {
        id: notesModel
        scope: notesPage.scope
    }

    header: SettingsPageHeader {
        title: notesPage.title
        onBack: notesPage.StackView.view ? notesPage.StackView.view.pop() : undefined
    }

    AccessDeniedView {
        anchors.fill: parent
        visible: !notesModel.canManage
        message: "Cette page est reservee aux administrateurs et managers."
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: notesModel.canManage && notesModel.loading
    }

    Label {
        objectName: "loadError"
        anchors.centerIn: parent
        visible: notesModel.canManage && notesModel.errorText !== ""
        text: notesModel.errorText
        color: AppTheme.light.text
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        visible: notesModel.canManage && !notesModel.loading && notesModel.errorText === ""

        ColumnLayout {
            width: parent.width
            spacing: 0

            SectionCard {
                Layout.fillWidth: true
                Layout.margins: 16
                Layout.bottomMargin: 0
                title: "Dico Notes manuelles"
                subtitle: "Gerez ici les remarques rapides proposees dans \"Cuisson / remarque\" pendant la prise de commande."
                InfoTile {
                    objectName: "addNoteTile"
                    glyph: "\u270E"
                    title: "Ajouter une note"
                    subtitle: "Role : ajouter une nouvelle remarque rapide a proposer aux equipes."
                    trailing: "+"
                    onClicked: noteEditor.openFor(-1, "")
                }
            }

            SectionCard {
                Layout.fillWidth: true
                Layout.margins: 16
                title: "Notes disponibles"
                subtitle: "Chaque note peut etre modifiee ou supprimee. L ordre actuel sera celui de la liste rapide."
                InfoTile {
                    visible: notesModel.notes.length === 0
                    title: "Aucune note enregistree"
                    subtitle: "Ajoutez une premiere note pour l afficher dans le menu rapide."
                }
                Repeater {
                    model: notesModel.notes
                    delegate: RowLayout {
                        required property int index
                        required property string modelData
                        Layout.fillWidth: true
                        spacing: 12
                        Rectangle {
                            implicitWidth: 32
                            implicitHeight: 32
                            radius: 16
                            color: AppTheme.light.primary
                            Label {
                                anchors.centerIn: parent
                                text: index + 1
                                color: "white"
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                text: modelData
                                font.pixelSize: AppTheme.light.titleMedium
                                color: AppTheme.light.text
                                Layout.fillWidth: true
                                wrapMode: Text.WordWrap
                            }
                            Label {
                                text: "Role : note proposee directement dans le menu rapide."
                                font.pixelSize: AppTheme.light.bodyMedium
                                color: AppTheme.light.secondaryText
                                Layout.fillWidth: true
                                wrapMode: Text.WordWrap
                            }
                        }
                        Button {
                            objectName: "editNote" + index
                            flat: true
                            text: "\u270E Modifier"
                            onClicked: noteEditor.openFor(index, modelData)
                        }
                        Button {
                            objectName: "deleteNote" + index
                            flat: true
                            text: "\u2716 Supprimer"
                            onClicked: deleteConfirmation.openFor(index, modelData)
                        }
                    }
                }
            }
        }
    }

    Dialog {
        id: noteEditor
        objectName: "noteEditor"

        property int noteIndex: -1

        function openFor(index, text) {
            noteIndex = index
            noteField.text = text
            noteError.text = ""
            open()
        }

        anchors.centerIn: parent
        width: Math.min(420, notesPage.width - 32)
        modal: true
        title: noteIndex < 0 ? "Ajouter une note" : "Modifier la note"

        ColumnLayout {
            anchors.fill: parent
            spacing: 4
            TextField {
                id: noteField
                objectName: "noteField"
                Layout.fillWidth: true
                placeholderText: "Exemple : sauce a part"
            }
            Label {
                text: "Texte de la note"
                font.pixelSize: AppTheme.light.bodySmall
                color: AppTheme.light.secondaryText
                visible: noteError.text === ""
            }
            Label {
                id: noteError
                objectName: "noteError"
                visible: text !== ""
                color: AppTheme.light.secondary
                font.pixelSize: AppTheme.light.bodySmall
            }
        }

        footer: DialogButtonBox {
            Button {
                text: "Annuler"
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "saveNoteButton"
                text: "Enregistrer"
                onClicked: {
                    noteError.text = notesModel.validateNote(noteField.text)
                    if (noteError.text !== "")
                        return
                    if (noteEditor.noteIndex < 0)
                        notesModel.addNote(noteField.text)
                    else
                        notesModel.editNote(noteEditor.noteIndex, noteField.text)
                    noteEditor.close()
                }
            }
        }
    }

    Dialog {
        id: deleteConfirmation
        objectName: "deleteConfirmation"

        property int noteIndex: -1
        property string note

        function openFor(index, text) {
            noteIndex = index
            note = text
            open()
        }

        anchors.centerIn: parent
        width: Math.min(420, notesPage.width - 32)
        modal: true
        title: "Supprimer la note"

        Label {
            width: parent.width
            text: notesModel.deleteQuestion(deleteConfirmation.note)
            wrapMode: Text.WordWrap
        }

        footer: DialogButtonBox {
            Button {
                text: "Annuler"
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "confirmDeleteButton"
                text: "Supprimer"
                onClicked: {
                    notesModel.deleteNote(deleteConfirmation.noteIndex)
                    deleteConfirmation.close()
                }
            }
        }
    }
}
