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
    // The fields scroll between the title and the actions when the window is low.
    height: Overlay.overlay ? Math.min(implicitHeight, Overlay.overlay.height - 32) : implicitHeight
    closePolicy: Popup.CloseOnEscape
    onRejected: model.cancel()

    function openNewCustomer() {
        const form = customerForm.createObject(Overlay.overlay)
        model.customer.prefillNewCustomer(form.form)
        form.form.submitted.connect(() => { model.customer.createCustomer(form.form); form.close() })
        form.closed.connect(() => form.destroy())
        form.open()
    }

    // Above its field, so that a filled field still says what it holds.
    component FieldCaption: Label {
        Layout.fillWidth: true
        Layout.bottomMargin: -6
        font.pixelSize: AppTheme.light.bodySmall
        color: AppTheme.light.secondaryText
    }

    contentItem: ScrollView {
        clip: true
        implicitHeight: column.implicitHeight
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
            FieldCaption { text: "Nom du client" }
            TextField { id: nameField; Layout.fillWidth: true; text: dialog.model.customer.customerName; onTextEdited: dialog.model.customer.customerName = text; onAccepted: phoneField.forceActiveFocus() }
            FieldCaption { text: "Telephone" }
            TextField { id: phoneField; Layout.fillWidth: true; inputMethodHints: Qt.ImhDialableCharactersOnly; text: dialog.model.customer.phone; onTextEdited: dialog.model.customer.phone = text; onAccepted: emailField.forceActiveFocus() }
            FieldCaption { text: "Email" }
            TextField { id: emailField; Layout.fillWidth: true; inputMethodHints: Qt.ImhEmailCharactersOnly; text: dialog.model.customer.email; onTextEdited: dialog.model.customer.email = text; onAccepted: addressField.forceActiveFocus() }
            FieldCaption { text: "Adresse" }
            TextField { id: addressField; Layout.fillWidth: true; text: dialog.model.customer.address; onTextEdited: dialog.model.customer.address = text; onAccepted: taxField.forceActiveFocus() }
            FieldCaption { text: "SIRET / numero fiscal" }
            TextField { id: taxField; Layout.fillWidth: true; inputMethodHints: Qt.ImhDigitsOnly; text: dialog.model.customer.taxId; onTextEdited: dialog.model.customer.taxId = text; onAccepted: vatField.forceActiveFocus() }
            FieldCaption { text: "Numero TVA" }
            TextField { id: vatField; Layout.fillWidth: true; text: dialog.model.customer.vatNumber; onTextEdited: dialog.model.customer.vatNumber = text; onAccepted: eventField.forceActiveFocus() }
            FieldCaption { text: "Evenement / libelle" }
            TextField { id: eventField; Layout.fillWidth: true; text: dialog.model.eventLabel; onTextEdited: dialog.model.eventLabel = text; onAccepted: depositField.forceActiveFocus() }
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
            FieldCaption { text: "Acompte demande" }
            TextField { id: depositField; Layout.fillWidth: true; inputMethodHints: Qt.ImhFormattedNumbersOnly; text: dialog.model.depositText; onTextEdited: dialog.model.depositText = text }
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
            FieldCaption { text: "Conditions" }
            TextArea {
                Layout.fillWidth: true
                Layout.minimumHeight: 2 * font.pixelSize * 1.6
                Layout.maximumHeight: 4 * font.pixelSize * 1.6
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
