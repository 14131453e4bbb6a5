import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Boards
import Orvanel.Theme

// "Nouvelle table": covers by chip or typed, and a note. Tapping outside does not close it.
Dialog {
    id: newTableDialog

    signal chosen(int covers, string note)
    signal cancelled()

    title: "Nouvelle table"
    modal: true
    width: 420
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: Overlay.overlay

    function reset() {
        coversModel.choose(0)
        noteField.text = ""
    }

    NewTableDialogModel { id: coversModel }

    contentItem: ColumnLayout {
        spacing: 12
        Label { text: "Nombre de couverts"; font.weight: Font.Bold }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: 12
                Button { font.capitalization: Font.MixedCase;
                    id: coverChip
                    required property int index
                    readonly property int number: index + 1
                    objectName: "coverChip" + number
                    text: String(number)
                    checkable: true
                    checked: coversModel.shownChip === number
                    onClicked: { coversModel.choose(number); checked = Qt.binding(() => coversModel.shownChip === number) }
                    width: 48
                }
            }
        }
        TextField {
            objectName: "otherCoversField"
            Layout.fillWidth: true
            placeholderText: "Exemple : 14"
            inputMethodHints: Qt.ImhDigitsOnly
            text: coversModel.otherNumber
            onTextEdited: coversModel.otherNumber = text
            Label { text: "Autre nombre"; font.pixelSize: 11; color: AppTheme.light.secondaryText; anchors.bottom: parent.top }
        }
        TextField {
            id: noteField
            objectName: "tableNoteField"
            Layout.fillWidth: true
            Layout.topMargin: 10
            placeholderText: "Terrasse, VIP, Famille..."
            Label { text: "Libelle / note"; font.pixelSize: 11; color: AppTheme.light.secondaryText; anchors.bottom: parent.top }
        }
    }

    footer: DialogButtonBox {
        Button { font.capitalization: Font.MixedCase; text: "Annuler"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                 onClicked: { newTableDialog.close(); newTableDialog.cancelled() } }
        Button { font.capitalization: Font.MixedCase; text: "Passer"; DialogButtonBox.buttonRole: DialogButtonBox.ResetRole
                 onClicked: { newTableDialog.close(); newTableDialog.chosen(0, "") } }
        Button { font.capitalization: Font.MixedCase; objectName: "openNewTableButton"; text: "Ouvrir"; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                 onClicked: { newTableDialog.close(); newTableDialog.chosen(coversModel.effectiveCovers, noteField.text.trim()) } }
    }
}
