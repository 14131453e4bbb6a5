import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Orvanel.Theme

// "Choisir un client": the draft's customers filtered as typed; chosen(id) gives the tapped one.
Dialog {
    id: picker
    property var model
    signal chosen(string id)

    title: "Choisir un client"
    modal: true
    anchors.centerIn: Overlay.overlay
    standardButtons: Dialog.Cancel
    onOpened: { search.text = ""; search.forceActiveFocus() }
    Component.onCompleted: standardButton(Dialog.Cancel).text = "Annuler"

    contentItem: ColumnLayout {
        implicitWidth: 520
        implicitHeight: 440
        TextField {
            id: search
            Layout.fillWidth: true
            placeholderText: "\u{1F50D} Rechercher"
        }
        ListView {
            id: rows
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: picker.model ? picker.model.pickerRows(search.text) : []
            delegate: ItemDelegate {
                required property var modelData
                width: rows.width
                contentItem: ColumnLayout {
                    Label { text: (modelData.business ? "\u{1F3E2} " : "\u{1F464} ") + modelData.displayName; font.bold: true }
                    Label { visible: modelData.details !== ""; text: modelData.details; color: AppTheme.light.subtitleText }
                }
                onClicked: { picker.chosen(modelData.id); picker.close() }
            }
            Label {
                anchors.centerIn: parent
                visible: rows.count === 0
                text: "Aucun client trouve."
            }
        }
    }
}
