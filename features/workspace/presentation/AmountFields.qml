import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The two amount bounds side by side; a text that is not a number leaves the bound as it was.
RowLayout {
    id: amountFields

    required property var pageModel

    spacing: 10

    TextField {
        objectName: "minAmountField"
        Layout.fillWidth: true
        placeholderText: "Montant min"
        text: amountFields.pageModel.filters.minAmountText
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        onTextEdited: amountFields.pageModel.filters.setMinAmountText(text)
    }
    TextField {
        objectName: "maxAmountField"
        Layout.fillWidth: true
        placeholderText: "Montant max"
        text: amountFields.pageModel.filters.maxAmountText
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        onTextEdited: amountFields.pageModel.filters.setMaxAmountText(text)
    }
}
