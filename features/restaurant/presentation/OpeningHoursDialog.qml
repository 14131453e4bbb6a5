import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Restaurant

// Edits one weekday of the opening hours. Gives the edited day back through saved() on
// "Enregistrer"; any other way of closing gives nothing back. Stores nothing itself.
Dialog {
    id: hoursDialog

    // The day to edit, as OpeningHoursDialogModel.openingHours reads it.
    property var openingHours: ({})
    signal saved(var openingHours)

    modal: true
    width: 420
    title: hoursModel.title
    onOpeningHoursChanged: hoursModel.openingHours = openingHours

    OpeningHoursDialogModel {
        id: hoursModel
    }

    contentItem: ScrollView {
        implicitHeight: Math.min(fields.implicitHeight, 420)
        contentWidth: availableWidth

        ColumnLayout {
            id: fields
            width: parent.width
            spacing: 8

            Switch {
                objectName: "openSwitch"
                Layout.fillWidth: true
                text: "Restaurant ouvert ce jour"
                checked: hoursModel.isOpen
                onToggled: hoursModel.isOpen = checked
            }
            Repeater {
                model: [
                    { label: "Début service midi", key: "lunchStart" },
                    { label: "Fin service midi", key: "lunchEnd" },
                    { label: "Début service soir", key: "dinnerStart" },
                    { label: "Fin service soir", key: "dinnerEnd" }
                ]
                delegate: ColumnLayout {
                    required property var modelData
                    visible: hoursModel.isOpen
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        text: modelData.label
                        font.pixelSize: AppTheme.light.bodySmall
                        color: AppTheme.light.secondaryText
                    }
                    TextField {
                        objectName: modelData.key + "Field"
                        Layout.fillWidth: true
                        text: hoursModel[modelData.key]
                        onTextEdited: hoursModel[modelData.key] = text
                    }
                }
            }
            Label {
                objectName: "hoursError"
                visible: hoursModel.errorText !== ""
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: hoursModel.errorText
                color: AppTheme.light.error
            }
        }
    }

    footer: DialogButtonBox {
        Button {
            text: "Annuler"
            flat: true
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            objectName: "saveHoursButton"
            text: "Enregistrer"
            highlighted: true
            enabled: hoursModel.errorText === ""
            onClicked: {
                hoursDialog.saved(hoursModel.openingHours)
                hoursDialog.close()
            }
        }
    }
}
