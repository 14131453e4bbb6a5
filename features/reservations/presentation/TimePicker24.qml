import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Hours 00 to 23 and minutes 00 to 59 on two wheels; "Valider" gives the time. Each wheel
// turns by dragging, with the mouse wheel, by a click on a value or with the arrow keys.
Dialog {
    id: timePicker

    property int hour: 19
    property int minute: 30
    // The modal dialog this one opens above, if any: while this one is open it stays dimmed
    // but not modal, since a modal dialog below keeps the mouse wheel from the wheels.
    property var openedAbove: null
    property bool aboveWasModal: false
    signal timeChosen(int hour, int minute)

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
        Button { text: "Valider"; highlighted: true; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
    }
    onAccepted: timeChosen(hoursWheel.currentIndex, minutesWheel.currentIndex)

    function twoDigits(value) { return (value < 10 ? "0" : "") + value }

    // A wheel that also turns with the mouse wheel (one step a notch), takes a click on a
    // value, and the arrow keys: up and down turn it, left and right go to the other wheel.
    component Wheel: Tumbler {
        id: wheel
        property Item nextWheel
        visibleItemCount: 5
        activeFocusOnTab: true
        // The view is placed too: an index set while the wheel is still is not always drawn.
        function setTo(value) {
            currentIndex = value
            positionViewAtIndex(value, Tumbler.Center)
        }
        function step(by) { setTo((currentIndex + by + count) % count) }
        Keys.onUpPressed: step(-1)
        Keys.onDownPressed: step(1)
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

    contentItem: RowLayout {
        spacing: 4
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
            nextWheel: hoursWheel
        }
    }
}
