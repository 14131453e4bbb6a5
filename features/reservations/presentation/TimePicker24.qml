import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Hours 00 to 23 and minutes 00 to 59 on two wheels; "Valider" gives the time.
Dialog {
    id: timePicker

    property int hour: 19
    property int minute: 30
    signal timeChosen(int hour, int minute)

    title: "Choisir l'heure"
    modal: true
    // Button texts are shown as written.
    font.capitalization: Font.MixedCase
    parent: Overlay.overlay
    anchors.centerIn: parent
    standardButtons: Dialog.NoButton
    onAboutToShow: {
        hoursWheel.currentIndex = hour
        minutesWheel.currentIndex = minute
    }

    footer: DialogButtonBox {
        Button { text: "Annuler"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
        Button { text: "Valider"; highlighted: true; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
    }
    onAccepted: timeChosen(hoursWheel.currentIndex, minutesWheel.currentIndex)

    function twoDigits(value) { return (value < 10 ? "0" : "") + value }

    contentItem: RowLayout {
        spacing: 4
        Tumbler {
            id: hoursWheel
            objectName: "hoursWheel"
            model: 24
            visibleItemCount: 5
            delegate: Label {
                required property int index
                text: timePicker.twoDigits(index)
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 22
                opacity: 1.0 - Math.abs(Tumbler.displacement) / 3
            }
        }
        Label { text: ":"; font.pixelSize: 22; font.bold: true }
        Tumbler {
            id: minutesWheel
            objectName: "minutesWheel"
            model: 60
            visibleItemCount: 5
            delegate: Label {
                required property int index
                text: timePicker.twoDigits(index)
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 22
                opacity: 1.0 - Math.abs(Tumbler.displacement) / 3
            }
        }
    }
}
