import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Reservations

// The form of the add and edit dialogs; closes itself once the reservation is written.
Dialog {
    id: formDialog

    property var scope
    property string reservationId
    property var initialDay

    title: form.title
    modal: true
    // Button texts are shown as written.
    font.capitalization: Font.MixedCase
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: parent && parent.width > 520 ? 460 : (parent ? parent.width * 0.92 : 460)
    height: Math.min(implicitHeight, parent ? parent.height - 16 : implicitHeight)
    closePolicy: form.saving ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Component.onCompleted: {
        if (formDialog.initialDay !== undefined)
            form.initialDay = formDialog.initialDay
    }

    ReservationFormModel {
        id: form
        scope: formDialog.scope
        reservationId: formDialog.reservationId
        onSaved: formDialog.close()
        onConfirmationRequested: (title, text) => {
            hoursQuestion.title = title
            hoursQuestion.text = text
            hoursQuestion.open()
        }
    }

    ConfirmDialog {
        id: hoursQuestion
        noText: "Annuler"
        yesText: "Continuer"
        onAnswered: yes => { if (yes) form.confirmSave() }
    }

    ReservationDatePicker {
        id: datePicker
        scope: formDialog.scope
        onDateChosen: day => form.moment.date = day
    }

    TimePicker24 {
        id: timePicker
        openedAbove: formDialog
        onTimeChosen: (hour, minute) => form.moment.setTime(hour, minute)
    }

    contentItem: Flickable {
        implicitHeight: fields.implicitHeight
        contentHeight: fields.implicitHeight
        clip: true

        ColumnLayout {
            id: fields
            width: parent.width
            spacing: 8

            Label { text: "Nom" }
            TextField {
                objectName: "nameField"
                Layout.fillWidth: true
                text: form.name
                onTextEdited: form.name = text
            }
            Label { text: "Téléphone" }
            TextField {
                objectName: "phoneField"
                Layout.fillWidth: true
                inputMethodHints: Qt.ImhDialableCharactersOnly
                text: form.phone
                onTextEdited: form.phone = text
            }
            Label { text: "Nombre de personnes" }
            TextField {
                objectName: "guestsField"
                Layout.fillWidth: true
                inputMethodHints: Qt.ImhDigitsOnly
                text: form.guestsText
                onTextEdited: form.guestsText = text
            }
            Label { text: "Note" }
            TextArea {
                objectName: "noteField"
                Layout.fillWidth: true
                Layout.minimumHeight: 56
                Layout.maximumHeight: 104
                wrapMode: TextEdit.Wrap
                text: form.note
                onTextChanged: if (text !== form.note) form.note = text
            }

            Label {
                visible: customFieldsRepeater.count > 0
                text: "Champs personnalisés"
                font.bold: true
            }
            // A positioner: the fields follow the settings, and a Quick Layout of Qt 6.4 may read
            // a field its Repeater has just let go.
            Column {
                id: customFieldsList
                Layout.fillWidth: true
                visible: customFieldsRepeater.count > 0
                spacing: 8
                Repeater {
                    id: customFieldsRepeater
                    model: form.custom.fields
                    delegate: ColumnLayout {
                        id: customField
                        required property var model
                        width: fields.width
                        spacing: 4
                        Label { text: customField.model.label }
                        TextField {
                            Layout.fillWidth: true
                            text: customField.model.text
                            onTextEdited: form.custom.setText(customField.model.id, text)
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Button {
                    objectName: "dateButton"
                    Layout.fillWidth: true
                    text: "📅 " + form.moment.dateLabel
                    flat: true
                    onClicked: {
                        datePicker.day = form.moment.date
                        datePicker.open()
                    }
                }
                Button {
                    objectName: "timeButton"
                    text: "🕒 " + form.moment.timeLabel
                    flat: true
                    onClicked: {
                        timePicker.hour = form.moment.hour
                        timePicker.minute = form.moment.minute
                        timePicker.open()
                    }
                }
            }
        }
    }

    footer: DialogButtonBox {
        Button {
            text: "Annuler"
            enabled: !form.saving
            onClicked: formDialog.close()
        }
        Button {
            objectName: "primaryButton"
            text: form.saving ? "" : form.primaryLabel
            highlighted: true
            enabled: !form.saving
            onClicked: form.save()
            BusyIndicator {
                anchors.centerIn: parent
                width: 18
                height: 18
                running: form.saving
                visible: form.saving
            }
        }
    }
}
