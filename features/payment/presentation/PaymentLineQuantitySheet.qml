import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Orvanel.Kit
import Orvanel.Theme

// A quantity per line, at most what remains unpaid of it: the title with the running sum,
// the lines (they scroll), and the confirmation in view.
DialogFrame {
    id: sheet
    property string title
    property string actionLabel
    property var lines: []
    property bool showBulkActions: false
    property var selection: ({})
    signal confirmed(var selection)

    function remainingOf(line) { return Math.max(0, Math.min(line.quantity, line.quantity - line.paid)) }
    function unitOf(line) { return line.quantity > 0 ? line.total / line.quantity : line.total }
    function setQuantity(line, quantity) {
        const next = Object.assign({}, selection)
        const clamped = Math.max(0, Math.min(quantity, remainingOf(line)))
        if (clamped > 0) next[line.id] = clamped; else delete next[line.id]
        selection = next
    }
    readonly property real sum: lines.reduce((total, line) => total + unitOf(line) * (selection[line.id] || 0), 0)

    header: [
        RowLayout {
            Layout.fillWidth: true
            Label { text: sheet.title; font.pixelSize: 20; font.weight: Font.Black; elide: Text.ElideRight; Layout.fillWidth: true }
            Label { objectName: "selectionSum"; text: sheet.sum.toFixed(2) + " EUR"; font.pixelSize: 20; font.weight: Font.Black }
        },
        RowLayout {
        visible: sheet.showBulkActions
        Button {
            text: "Tout selectionner"
            onClicked: {
                const next = {}
                for (const line of sheet.lines) if (sheet.remainingOf(line) > 0) next[line.id] = sheet.remainingOf(line)
                sheet.selection = next
            }
        }
        Button { text: "Tout retirer"; onClicked: sheet.selection = ({}) }
        }
    ]
    Repeater {
        model: sheet.lines
        RowLayout {
            id: row
            enabled: sheet.remainingOf(modelData) >= 1
            readonly property int chosen: sheet.selection[modelData.id] || 0
            Layout.fillWidth: true
            // Settled already: a green check in place of the controls.
            Label {
                objectName: "paidCheck"
                visible: !row.enabled
                text: "\u2714"
                color: AppTheme.light.settled
                font.pixelSize: 18
            }
            Label {
                Layout.fillWidth: true
                text: modelData.name + "\n" + (sheet.remainingOf(modelData) < 1 ? "Deja regle"
                      : "Restant: " + sheet.remainingOf(modelData) + " / " + modelData.quantity + " - "
                        + sheet.unitOf(modelData).toFixed(2) + " EUR piece")
                MouseArea { anchors.fill: parent; enabled: row.enabled; onClicked: sheet.setQuantity(modelData, row.chosen + 1) }
            }
            Button { text: "-"; visible: row.enabled; onClicked: sheet.setQuantity(modelData, row.chosen - 1) }
            Button {
                text: row.chosen
                visible: row.enabled
                onClicked: quantityPrompt.ask(modelData, row.chosen > 0 ? row.chosen : 1)
            }
            Button { text: "+"; visible: row.enabled; onClicked: sheet.setQuantity(modelData, row.chosen + 1) }
        }
    }
    // The typed quantity: a whole number, cut to what remains; anything else cancels.
    Dialog {
        id: quantityPrompt
        property var line
        function ask(forLine, initial) { line = forLine; quantityField.text = String(initial); open() }
        title: "Quantite"
        modal: true
        standardButtons: Dialog.Cancel | Dialog.Ok
        ColumnLayout {
            Label { text: quantityPrompt.line ? "Entre 0 et " + sheet.remainingOf(quantityPrompt.line) : "" }
            TextField { id: quantityField; inputMethodHints: Qt.ImhDigitsOnly; focus: true }
        }
        onAccepted: {
            const text = quantityField.text.trim()
            if (/^[+-]?\d+$/.test(text))
                sheet.setQuantity(line, parseInt(text, 10))
        }
    }
    actions: Button {
        objectName: "confirmLines"
        Layout.fillWidth: true
        highlighted: enabled
        text: sheet.actionLabel + " " + sheet.sum.toFixed(2) + " EUR"
        enabled: sheet.sum > 0
        onClicked: sheet.confirmed(sheet.selection)
    }
}
