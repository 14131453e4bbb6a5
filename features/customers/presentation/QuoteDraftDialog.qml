import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Orvanel.Theme

// "Creer un devis": the customer, the event, the deposit, the validity and the conditions.
// customerForm: the account form dialog the application hands over for "Nouveau".
Dialog {
    id: dialog
    property var model
    property Component customerForm

    title: "Creer un devis"
    modal: true
    width: Math.min(parent ? parent.width - 32 : 560, 560)
    anchors.centerIn: Overlay.overlay
    closePolicy: Popup.CloseOnEscape
    onRejected: model.cancel()

    function openNewCustomer() {
        const form = customerForm.createObject(Overlay.overlay)
        model.customer.prefillNewCustomer(form.form)
        form.form.submitted.connect(() => { model.customer.createCustomer(form.form); form.close() })
        form.closed.connect(() => form.destroy())
        form.open()
    }

    contentItem: ScrollView {
        clip: true
        implicitHeight: Math.min(column.implicitHeight, 560)
        contentWidth: availableWidth
        ColumnLayout {
            id: column
            width: parent.width
            spacing: 8
            RowLayout {
                spacing: 8
                Button { text: "Choisir client"; enabled: dialog.model.customer.canChooseCustomer; onClicked: customerPicker.open() }
                Button { text: "Nouveau"; enabled: dialog.customerForm !== null; onClicked: dialog.openNewCustomer() }
            }
            Label {
                visible: dialog.model.customer.linkedChipText !== ""
                text: dialog.model.customer.linkedChipText
                padding: 6
                background: Rectangle { radius: 12; color: AppTheme.light.noticeFill }
            }
            TextField { id: nameField; Layout.fillWidth: true; placeholderText: "Nom du client"; text: dialog.model.customer.customerName; onTextEdited: dialog.model.customer.customerName = text; onAccepted: phoneField.forceActiveFocus() }
            TextField { id: phoneField; Layout.fillWidth: true; placeholderText: "Telephone"; inputMethodHints: Qt.ImhDialableCharactersOnly; text: dialog.model.customer.phone; onTextEdited: dialog.model.customer.phone = text; onAccepted: emailField.forceActiveFocus() }
            TextField { id: emailField; Layout.fillWidth: true; placeholderText: "Email"; inputMethodHints: Qt.ImhEmailCharactersOnly; text: dialog.model.customer.email; onTextEdited: dialog.model.customer.email = text; onAccepted: addressField.forceActiveFocus() }
            TextField { id: addressField; Layout.fillWidth: true; placeholderText: "Adresse"; text: dialog.model.customer.address; onTextEdited: dialog.model.customer.address = text; onAccepted: taxField.forceActiveFocus() }
            TextField { id: taxField; Layout.fillWidth: true; placeholderText: "SIRET / numero fiscal"; inputMethodHints: Qt.ImhDigitsOnly; text: dialog.model.customer.taxId; onTextEdited: dialog.model.customer.taxId = text; onAccepted: vatField.forceActiveFocus() }
            TextField { id: vatField; Layout.fillWidth: true; placeholderText: "Numero TVA"; text: dialog.model.customer.vatNumber; onTextEdited: dialog.model.customer.vatNumber = text; onAccepted: eventField.forceActiveFocus() }
            TextField { id: eventField; Layout.fillWidth: true; placeholderText: "Evenement / libelle"; text: dialog.model.eventLabel; onTextEdited: dialog.model.eventLabel = text; onAccepted: depositField.forceActiveFocus() }
            ItemDelegate {
                Layout.fillWidth: true
                onClicked: eventPicker.openAt(dialog.model.dates.eventDateBounds())
                contentItem: RowLayout {
                    ColumnLayout {
                        Layout.fillWidth: true
                        Label { text: "Date de l'evenement"; font.bold: true }
                        Label { text: dialog.model.dates.eventDateText }
                    }
                    Label { visible: !dialog.model.dates.hasEventDate; text: "\u{1F4C5}" }
                    ToolButton {
                        visible: dialog.model.dates.hasEventDate
                        text: "\u2715"
                        ToolTip.visible: hovered
                        ToolTip.text: "Effacer la date"
                        onClicked: dialog.model.dates.clearEventDate()
                    }
                }
            }
            TextField { id: depositField; Layout.fillWidth: true; placeholderText: "Acompte demande"; inputMethodHints: Qt.ImhFormattedNumbersOnly; text: dialog.model.depositText; onTextEdited: dialog.model.depositText = text }
            ItemDelegate {
                Layout.fillWidth: true
                onClicked: validityPicker.openAt(dialog.model.dates.validityBounds())
                contentItem: RowLayout {
                    ColumnLayout {
                        Layout.fillWidth: true
                        Label { text: "Validite"; font.bold: true }
                        Label { text: dialog.model.dates.validityText }
                    }
                    Label { text: "\u{1F4C5}" }
                }
            }
            TextArea {
                Layout.fillWidth: true
                Layout.minimumHeight: 2 * font.pixelSize * 1.6
                Layout.maximumHeight: 4 * font.pixelSize * 1.6
                placeholderText: "Conditions"
                wrapMode: TextEdit.Wrap
                text: dialog.model.conditions
                onTextChanged: if (text !== dialog.model.conditions) dialog.model.conditions = text
            }
        }
    }

    footer: DialogButtonBox {
        Button { text: "Annuler"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
        Button { text: "Creer"; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole; onClicked: dialog.model.accept() }
    }

    QuoteCustomerPicker { id: customerPicker; objectName: "quoteCustomerPicker"; model: dialog.model.customer; onChosen: id => dialog.model.customer.chooseCustomer(id) }
    QuoteDatePicker { id: eventPicker; objectName: "eventDatePicker"; onPicked: day => dialog.model.dates.pickEventDate(day) }
    QuoteDatePicker { id: validityPicker; onPicked: day => dialog.model.dates.pickValidity(day) }
}
