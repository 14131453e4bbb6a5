import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// A rule switch with the text of its current value below.
ColumnLayout {
    id: ruleRow

    property string title
    property bool checked
    property string onText
    property string offText
    signal switched(bool value)

    Layout.fillWidth: true
    Switch {
        text: ruleRow.title
        checked: ruleRow.checked
        onToggled: {
            const value = checked
            // The stored value stays shown until the stream delivers the saved one.
            checked = Qt.binding(() => ruleRow.checked)
            ruleRow.switched(value)
        }
    }
    Label {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: ruleRow.checked ? ruleRow.onText : ruleRow.offText
        color: AppTheme.light.text
        font.pixelSize: AppTheme.light.bodyMedium
    }
}
