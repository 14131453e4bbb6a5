import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Orvanel.Theme

// Sends one quote: the PDF, a mail, a messaging link or an SMS. Each button closes the sheet first.
Popup {
    id: sheet
    property var model
    modal: true
    width: Math.min(parent ? parent.width : 520, 520)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: if (model) model.close()

    contentItem: ColumnLayout {
        spacing: 8
        Rectangle { Layout.alignment: Qt.AlignHCenter; width: 36; height: 4; radius: 2; color: AppTheme.light.sheetHandle }
        Label {
            text: sheet.model ? sheet.model.title : ""
            font.pixelSize: 22
            font.weight: Font.ExtraBold
            Layout.fillWidth: true
            wrapMode: Text.Wrap
        }
        Button {
            text: "\u{1F4BE}  Enregistrer / partager le PDF"
            highlighted: true
            Layout.fillWidth: true
            onClicked: { sheet.model.sharePdf(); sheet.close() }
        }
        Button {
            text: "\u2709  Envoyer par mail"
            enabled: sheet.model ? sheet.model.mailEnabled : false
            Layout.fillWidth: true
            onClicked: { sheet.model.openEmail(); sheet.close() }
        }
        Button {
            text: "\u{1F4AC}  Envoyer par WhatsApp"
            enabled: sheet.model ? sheet.model.phoneEnabled : false
            Layout.fillWidth: true
            onClicked: { sheet.model.openWhatsapp(); sheet.close() }
        }
        Button {
            text: "\u{1F4F1}  Envoyer par SMS"
            enabled: sheet.model ? sheet.model.phoneEnabled : false
            Layout.fillWidth: true
            onClicked: { sheet.model.openSms(); sheet.close() }
        }
    }
}
