import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// The discount of an unpaid ticket by percent or amount; a text that is not a number is refused here.
Popup {
    id: discountSheet

    required property var pageModel
    property string sessionId
    property var discount: ({})

    modal: true
    parent: Overlay.overlay
    width: parent ? Math.min(parent.width, 560) : 400
    x: parent ? (parent.width - width) / 2 : 0
    // From the height the fields and chips ask for: the window's edge would otherwise cut a
    // sheet that grew after it was placed from its first, smaller height.
    y: parent ? parent.height - implicitHeight : 0
    padding: 18
    background: Rectangle { color: "white"; radius: 22 }
    onOpened: { percentField.text = ""; amountField.text = "" }

    function refuseOrClose(message) {
        if (message === "")
            close()
        else
            pageModel.showMessage(message)
    }

    ColumnLayout {
        width: parent.width
        spacing: 10

        Label { text: "Remise ticket"; font.bold: true; font.pixelSize: 20 }
        Label { text: discountSheet.discount.total || ""; color: AppTheme.light.detailText }
        Label { visible: percentField.visible; text: "Remise en %"; font.bold: true }
        TextField {
            id: percentField
            objectName: "discountPercentField"
            visible: discountSheet.discount.percentEnabled === true
            Layout.fillWidth: true
            placeholderText: discountSheet.discount.percentHint || ""
            inputMethodHints: Qt.ImhFormattedNumbersOnly
        }
        Flow {
            visible: discountSheet.discount.percentEnabled === true
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: discountSheet.discount.chips || []
                ActionButton {
                    required property var modelData
                    text: modelData.label
                    enabled: modelData.enabled
                    onClicked: {
                        discountSheet.close()
                        discountSheet.pageModel.detail.applyDiscountChip(discountSheet.sessionId, modelData.value)
                    }
                }
            }
        }
        Label { visible: amountField.visible; text: "Remise en EUR"; font.bold: true }
        TextField {
            id: amountField
            objectName: "discountAmountField"
            visible: discountSheet.discount.amountEnabled === true
            Layout.fillWidth: true
            placeholderText: "Ex: 2.50"
            inputMethodHints: Qt.ImhFormattedNumbersOnly
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            ActionButton {
                visible: discountSheet.discount.percentEnabled === true
                filled: true
                text: "Appliquer %"
                onClicked: discountSheet.refuseOrClose(
                               discountSheet.pageModel.detail.applyDiscountPercentText(discountSheet.sessionId, percentField.text))
            }
            ActionButton {
                visible: discountSheet.discount.amountEnabled === true
                filled: true
                text: "Appliquer EUR"
                onClicked: discountSheet.refuseOrClose(
                               discountSheet.pageModel.detail.applyDiscountAmountText(discountSheet.sessionId, amountField.text))
            }
            ActionButton { text: "Fermer"; onClicked: discountSheet.close() }
        }
    }
}
