import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Orvanel.Payment

// Creates or edits a customer account; hidden fields of the other type keep their values.
// Every field has its label above it: a placeholder goes once the field is filled.
Dialog {
    id: dialog
    property CustomerAccountFormModel form: CustomerAccountFormModel {}

    title: form.title
    width: parent ? Math.min(520, parent.width - 24) : 520
    height: parent ? Math.min(implicitHeight, parent.height - 24) : implicitHeight
    anchors.centerIn: parent
    modal: true
    contentItem: ScrollView {
        clip: true
        implicitHeight: Math.min(column.implicitHeight, 560)
        ColumnLayout {
            id: column
            width: dialog.availableWidth
            RowLayout {
                Button { text: "Particulier"; checkable: true; checked: !form.business; onClicked: form.business = false }
                Button { text: "Professionnel"; checkable: true; checked: form.business; onClicked: form.business = true }
            }
            Label { visible: !form.business; text: "Titre"; font.pixelSize: 12 }
            ComboBox {
                visible: !form.business
                Layout.fillWidth: true
                model: ["\u2014", "M.", "Mme"]
                currentIndex: Math.max(0, ["", "M.", "Mme"].indexOf(form.civility))
                onActivated: index => form.civility = ["", "M.", "Mme"][index]
            }
            Label { visible: !form.business; text: "Nom"; font.pixelSize: 12 }
            TextField { visible: !form.business; placeholderText: "Nom"; text: form.lastName; onTextEdited: form.lastName = text; Layout.fillWidth: true }
            Label { visible: !form.business; text: "Prenom"; font.pixelSize: 12 }
            TextField { visible: !form.business; placeholderText: "Prenom"; text: form.firstName; onTextEdited: form.firstName = text; Layout.fillWidth: true }
            Label { visible: form.business; text: "Raison sociale"; font.pixelSize: 12 }
            TextField { visible: form.business; placeholderText: "Raison sociale"; text: form.companyName; onTextEdited: form.companyName = text; Layout.fillWidth: true }
            Label { visible: form.business; text: "Contact principal"; font.pixelSize: 12 }
            TextField { visible: form.business; placeholderText: "Contact principal"; text: form.contactName; onTextEdited: form.contactName = text; Layout.fillWidth: true }
            Label { visible: form.business; text: "SIRET / numero fiscal"; font.pixelSize: 12 }
            TextField { visible: form.business; placeholderText: "SIRET / numero fiscal"; inputMethodHints: Qt.ImhDigitsOnly; text: form.taxId; onTextEdited: form.taxId = text; Layout.fillWidth: true }
            Label { visible: form.business; text: "Numero TVA"; font.pixelSize: 12 }
            TextField { visible: form.business; placeholderText: "Numero TVA"; text: form.vatNumber; onTextEdited: form.vatNumber = text; Layout.fillWidth: true }
            Label { text: "Telephone"; font.pixelSize: 12 }
            TextField { placeholderText: "Telephone"; inputMethodHints: Qt.ImhDialableCharactersOnly; text: form.phone; onTextEdited: form.phone = text; Layout.fillWidth: true }
            Label { text: "Email"; font.pixelSize: 12 }
            TextField { placeholderText: "Email"; inputMethodHints: Qt.ImhEmailCharactersOnly; text: form.email; onTextEdited: form.email = text; Layout.fillWidth: true }
            Label { text: "Adresse"; font.pixelSize: 12 }
            TextField { placeholderText: "Adresse"; text: form.address; onTextEdited: form.address = text; Layout.fillWidth: true }
            Label { text: "Pays"; font.pixelSize: 12 }
            TextField { objectName: "countryField"; placeholderText: "Pays"; text: form.country; onTextEdited: form.country = text; Layout.fillWidth: true }
            Label { text: "Notes"; font.pixelSize: 12 }
            TextArea { placeholderText: "Notes"; text: form.notes; onTextChanged: form.notes = text; Layout.fillWidth: true }
        }
    }
    footer: DialogButtonBox {
        Button { text: "Annuler"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
        Button { objectName: "submitCustomer"; text: form.submitLabel; onClicked: if (form.trySubmit()) dialog.close() }
    }
}
