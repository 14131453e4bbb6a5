import QtQuick
import QtQuick.Controls
import Orvanel.Theme

// Minus, the quantity (tap to type it), plus.
Row {
    id: stepper

    property int quantity
    property bool compact: false
    signal quantityChangeRequested(int quantity)
    signal quantityTapped()

    spacing: 2
    ToolButton {
        objectName: "stepperMinus"
        text: "\u2212"
        enabled: stepper.quantity > 0
        implicitWidth: stepper.compact ? 30 : 40
        onClicked: stepper.quantityChangeRequested(stepper.quantity - 1)
    }
    ToolButton {
        objectName: "stepperQuantity"
        text: String(stepper.quantity)
        implicitWidth: stepper.compact ? 30 : 40
        onClicked: stepper.quantityTapped()
    }
    ToolButton {
        objectName: "stepperPlus"
        text: "+"
        implicitWidth: stepper.compact ? 30 : 40
        onClicked: stepper.quantityChangeRequested(stepper.quantity + 1)
    }
}
