import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// One labelled text input of the restaurant form, with its help line; nothing is validated.
ColumnLayout {
    id: settingsField

    property string label
    property string helper
    // text, number, phone, email, url, decimal or multiline
    property string keyboard: "text"
    property string placeholder
    // The initial text; what is typed goes out through edited().
    property string text
    signal edited(string text)

    Layout.fillWidth: true
    Layout.bottomMargin: 4
    spacing: 2

    Label {
        Layout.fillWidth: true
        text: settingsField.label
        font.pixelSize: AppTheme.light.bodySmall
        color: AppTheme.light.secondaryText
        wrapMode: Text.WordWrap
    }
    TextArea {
        id: multiline
        visible: settingsField.keyboard === "multiline"
        Layout.fillWidth: true
        Layout.preferredHeight: Math.max(implicitHeight, 72)
        wrapMode: TextEdit.Wrap
        text: settingsField.text
        onTextChanged: if (activeFocus) settingsField.edited(text)
    }
    TextField {
        id: input
        objectName: settingsField.objectName + "Input"
        visible: settingsField.keyboard !== "multiline"
        Layout.fillWidth: true
        text: settingsField.text
        placeholderText: settingsField.placeholder
        inputMethodHints: settingsField.keyboard === "number" ? Qt.ImhDigitsOnly
                        : settingsField.keyboard === "decimal" ? Qt.ImhFormattedNumbersOnly
                        : settingsField.keyboard === "phone" ? Qt.ImhDialableCharactersOnly
                        : settingsField.keyboard === "email" ? Qt.ImhEmailCharactersOnly
                        : settingsField.keyboard === "url" ? Qt.ImhUrlCharactersOnly : Qt.ImhNone
        onTextEdited: settingsField.edited(text)
    }
    Label {
        visible: settingsField.helper !== ""
        Layout.fillWidth: true
        text: settingsField.helper
        font.pixelSize: AppTheme.light.bodySmall
        color: AppTheme.light.secondaryText
        wrapMode: Text.WordWrap
    }
}
