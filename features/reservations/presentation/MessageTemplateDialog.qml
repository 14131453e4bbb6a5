import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Adds or edits an automatic message template; a blank title or message keeps it open.
Dialog {
    id: templateDialog

    property var pageModel
    // The edited template {id, title, message, enabled}, or null for a new one.
    property var messageTemplate: null

    title: messageTemplate ? "Modifier le modèle" : "Nouveau modèle"
    modal: true
    // Button texts are shown as written.
    font.capitalization: Font.MixedCase
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(520, parent ? parent.width - 16 : 520)

    contentItem: ScrollView {
        implicitHeight: Math.min(templateFields.implicitHeight, 420)
        ColumnLayout {
            id: templateFields
            width: templateDialog.availableWidth
            spacing: 8
            Label { text: "Titre du modèle" }
            TextField {
                id: titleField
                objectName: "templateTitle"
                Layout.fillWidth: true
                text: templateDialog.messageTemplate ? templateDialog.messageTemplate.title : ""
            }
            Label { text: "Message" }
            TextArea {
                id: messageField
                objectName: "templateMessage"
                Layout.fillWidth: true
                Layout.minimumHeight: 72
                Layout.maximumHeight: 120
                wrapMode: TextEdit.Wrap
                text: templateDialog.messageTemplate ? templateDialog.messageTemplate.message : ""
            }
            RowLayout {
                Layout.fillWidth: true
                Label { Layout.fillWidth: true; text: "Modèle activé" }
                Switch {
                    id: enabledSwitch
                    checked: templateDialog.messageTemplate ? templateDialog.messageTemplate.enabled : true
                }
            }
        }
    }
    footer: DialogButtonBox {
        Button { text: "Annuler"; onClicked: templateDialog.close() }
        Button {
            objectName: "templateConfirm"
            text: "Enregistrer"
            highlighted: true
            onClicked: {
                if (templateDialog.pageModel.submitMessageTemplate(
                        templateDialog.messageTemplate ? templateDialog.messageTemplate.id : "",
                        titleField.text, messageField.text, enabledSwitch.checked))
                    templateDialog.close()
            }
        }
    }
}
