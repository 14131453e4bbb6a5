import QtQuick
import QtQuick.Controls

// A message of the staff's own, prefilled; "Utiliser" gives the whole text.
Dialog {
    id: customMessage

    property alias text: messageField.text
    signal used(string text)

    title: "Message personnalisé"
    modal: true
    // Button texts are shown as written.
    font.capitalization: Font.MixedCase
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(460, parent ? parent.width - 32 : 460)

    contentItem: ScrollView {
        implicitHeight: Math.min(messageField.implicitHeight, 220)
        TextArea {
            id: messageField
            objectName: "customMessageField"
            placeholderText: "Saisissez votre message…"
            wrapMode: TextEdit.Wrap
        }
    }
    footer: DialogButtonBox {
        Button { text: "Annuler"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
        Button { text: "Utiliser"; highlighted: true; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
    }
    onAccepted: used(messageField.text)
}
