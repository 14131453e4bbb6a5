import QtQuick
import QtQuick.Controls

// A question with two answers; closing it any other way answers no.
Dialog {
    id: confirmDialog

    property string text
    property string noText: "Non"
    property string yesText: "Oui"
    signal answered(bool yes)

    modal: true
    // Button texts are shown as written.
    font.capitalization: Font.MixedCase
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 32 : 420)

    contentItem: Label {
        text: confirmDialog.text
        wrapMode: Text.Wrap
    }
    footer: DialogButtonBox {
        Button { text: confirmDialog.noText; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
        Button { text: confirmDialog.yesText; highlighted: true; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
    }
    onAccepted: answered(true)
    onRejected: answered(false)
}
