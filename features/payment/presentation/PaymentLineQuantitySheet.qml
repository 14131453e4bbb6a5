import QtQuick
import QtQuick.Layouts
import QtQuick.Controls

// A quantity per line, at most what remains unpaid of it.
ColumnLayout {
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

    Label { text: sheet.title; font.bold: true }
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
    Repeater {
        model: sheet.lines
        RowLayout {
            enabled: sheet.remainingOf(modelData) >= 1
            Label {
                Layout.fillWidth: true
                text: modelData.name + "\n" + (sheet.remainingOf(modelData) < 1 ? "Deja regle"
                      : "Restant: " + sheet.remainingOf(modelData) + " / " + modelData.quantity + " - "
                        + sheet.unitOf(modelData).toFixed(2) + " EUR piece")
            }
            Button { text: "-"; visible: parent.enabled; onClicked: sheet.setQuantity(modelData, (sheet.selection[modelData.id] || 0) - 1) }
            Label { text: sheet.selection[modelData.id] || 0; visible: parent.enabled }
            Button { text: "+"; visible: parent.enabled; onClicked: sheet.setQuantity(modelData, (sheet.selection[modelData.id] || 0) + 1) }
        }
    }
    Button {
        Layout.fillWidth: true
        text: sheet.actionLabel + " " + sheet.sum.toFixed(2) + " EUR"
        enabled: sheet.sum > 0
        onClicked: sheet.confirmed(sheet.selection)
    }
}
