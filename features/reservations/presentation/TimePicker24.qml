import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Reservations

// Hours 00 to 23 and minutes 00 to 59 on two wheels, or a time typed in the field;
// "Valider" (or Return) gives the time. Each wheel turns by dragging, with the mouse wheel,
// by a click on a value or with the arrow keys; the minutes by steps of five.
Dialog {
    id: timePicker

    property int hour: 19
    property int minute: 30
    // The modal dialog this one opens above, if any: while this one is open it stays dimmed
    // but not modal, since a modal dialog below keeps the mouse wheel from the wheels.
    property var openedAbove: null
    property bool aboveWasModal: false
    // The minutes the wheel and the arrows move by.
    property int minuteStep: 5
    signal timeChosen(int hour, int minute)

    // The typed time when there is one, else the wheels'; a wrong text keeps the dialog open.
    function confirm() {
        if (timeField.edited) {
            const typed = TimeOfDayEntry.read(timeField.text)
            if (!typed.valid) {
                timeError.text = typed.error
                timeField.forceActiveFocus()
                return
            }
            hoursWheel.setTo(typed.hour)
            minutesWheel.setTo(typed.minute)
        }
        close()
        timeChosen(hoursWheel.currentIndex, minutesWheel.currentIndex)
    }

    title: "Choisir l'heure"
    modal: true
    // Button texts are shown as written.
    font.capitalization: Font.MixedCase
    parent: Overlay.overlay
    anchors.centerIn: parent
    standardButtons: Dialog.NoButton
    onAboutToShow: {
        hoursWheel.setTo(hour)
        minutesWheel.setTo(minute)
        timeField.showWheels()
        if (openedAbove && openedAbove.modal) {
            aboveWasModal = true
            openedAbove.dim = true
            openedAbove.modal = false
        }
    }
    onOpened: hoursWheel.forceActiveFocus()
    onClosed: {
        if (openedAbove && aboveWasModal)
            openedAbove.modal = true
        aboveWasModal = false
    }

    footer: DialogButtonBox {
        Button { text: "Annuler"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
        Button { objectName: "confirmTime"; text: "Valider"; highlighted: true; onClicked: timePicker.confirm() }
    }

    function twoDigits(value) { return (value < 10 ? "0" : "") + value }

    // A wheel that also turns with the mouse wheel (one step a notch), takes a click on a
    // value, and the arrow keys: up and down turn it, left and right go to the other wheel.
    component Wheel: Tumbler {
        id: wheel
        property Item nextWheel
        property int stepSize: 1
        visibleItemCount: 5
        activeFocusOnTab: true
        // The view is placed too: an index set while the wheel is still is not always drawn.
        function setTo(value) {
            currentIndex = value
            positionViewAtIndex(value, Tumbler.Center)
        }
        function step(by) {
            let value = currentIndex
            for (let i = 0; i < Math.abs(by); ++i)
                value = TimeOfDayEntry.stepped(value, by > 0 ? 1 : -1, stepSize, count)
            setTo(value)
        }
        onCurrentIndexChanged: timeField.showWheels()
        Keys.onUpPressed: step(-1)
        Keys.onDownPressed: step(1)
        Keys.onReturnPressed: timePicker.confirm()
        Keys.onEnterPressed: timePicker.confirm()
        // A digit typed on a wheel starts a typed time.
        Keys.onPressed: event => {
            if (/^[0-9]$/.test(event.text)) {
                timeField.startTyping(event.text)
                event.accepted = true
            }
        }
        Keys.onLeftPressed: if (nextWheel) nextWheel.forceActiveFocus()
        Keys.onRightPressed: if (nextWheel) nextWheel.forceActiveFocus()
        // Above the wheel's own view, which leaves wheel events unused; clicks and drags pass.
        MouseArea {
            anchors.fill: parent
            z: 1
            acceptedButtons: Qt.NoButton
            onWheel: event => {
                if (event.angleDelta.y === 0)
                    return
                const notches = Math.round(event.angleDelta.y / 120) || (event.angleDelta.y > 0 ? 1 : -1)
                wheel.step(-notches)
                wheel.forceActiveFocus()
            }
        }
        delegate: Component {
            Label {
                id: value
                required property int index
                text: timePicker.twoDigits(index)
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 22
                font.bold: index === wheel.currentIndex && wheel.activeFocus
                opacity: 1.0 - Math.abs(Tumbler.displacement) / 3
                TapHandler {
                    onTapped: {
                        wheel.setTo(value.index)
                        wheel.forceActiveFocus()
                    }
                }
            }
        }
    }

    contentItem: ColumnLayout {
        spacing: 4
        RowLayout {
            spacing: 4
            Layout.alignment: Qt.AlignHCenter
            Wheel {
                id: hoursWheel
                objectName: "hoursWheel"
                model: 24
                focus: true
                nextWheel: minutesWheel
            }
            Label { text: ":"; font.pixelSize: 22; font.bold: true }
            Wheel {
                id: minutesWheel
                objectName: "minutesWheel"
                model: 60
                stepSize: timePicker.minuteStep
                nextWheel: hoursWheel
            }
        }
        Label { text: "Ou saisir l'heure (HH:MM)"; color: AppTheme.light.secondaryText }
        TextField {
            id: timeField
            objectName: "timeField"
            // Typed by the user since the wheels last moved.
            property bool edited: false
            function showWheels() {
                text = timePicker.twoDigits(hoursWheel.currentIndex) + ":" + timePicker.twoDigits(minutesWheel.currentIndex)
                edited = false
                timeError.text = ""
            }
            function startTyping(first) {
                forceActiveFocus()
                text = first
                edited = true
                timeError.text = ""
            }
            Layout.fillWidth: true
            placeholderText: "20:15"
            inputMethodHints: Qt.ImhPreferNumbers
            onTextEdited: { edited = true; timeError.text = "" }
            onAccepted: timePicker.confirm()
        }
        Label {
            id: timeError
            objectName: "timeError"
            visible: text !== ""
            color: AppTheme.light.error
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.maximumWidth: 260
        }
    }
}
