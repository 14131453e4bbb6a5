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
    onOpened: { search.text = ""; search.forceActiveFocus() }
    footer: DialogButtonBox {
        Button { text: "Annuler"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
    }

    // The rows in a column of their own: the picker is as wide as the Part says (520 x 440), and
    // a layout set as content item reported its own size and shrank it to the search field.
    contentItem: Item {
        implicitWidth: 520
        implicitHeight: 440
        TextField {
            id: search
            anchors.left: parent.left
            anchors.right: parent.right
            placeholderText: "\u{1F50D} Rechercher"
        }
        ScrollView {
            id: scroller
            anchors.top: search.bottom
            anchors.topMargin: 8
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            clip: true
            contentWidth: availableWidth
            Column {
                width: scroller.availableWidth
                Repeater {
                    id: rows
                    model: picker.model ? picker.model.pickerRows(search.text) : []
                    ItemDelegate {
                        required property var modelData
                        width: parent ? parent.width : 0
                        text: (modelData.business ? "\u{1F3E2} " : "\u{1F464} ") + modelData.displayName
                              + (modelData.details !== "" ? "\n" + modelData.details : "")
                        onClicked: { picker.chosen(modelData.id); picker.close() }
                    }
                }
                Label {
                    visible: rows.count === 0
                    text: "Aucun client trouve."
                }
            }
        }
    }
}
