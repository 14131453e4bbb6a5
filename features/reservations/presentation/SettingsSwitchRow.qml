import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// A switch of the settings page: it shows the stored value and asks for the new one.
ItemDelegate {
    id: switchRow

    property string title
    property string subtitle
    property bool value
    signal toggledTo(bool on)

    Layout.fillWidth: true
    onClicked: toggledTo(!value)
    contentItem: RowLayout {
        spacing: 12
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: switchRow.title
                wrapMode: Text.WordWrap
                color: AppTheme.light.text
                font.pixelSize: AppTheme.light.bodyMedium + 1
            }
            Label {
                Layout.fillWidth: true
                visible: switchRow.subtitle !== ""
                text: switchRow.subtitle
                wrapMode: Text.WordWrap
                color: AppTheme.light.secondaryText
            }
        }
        Switch {
            checked: switchRow.value
            onToggled: {
                const wanted = checked
                checked = Qt.binding(() => switchRow.value)
                switchRow.toggledTo(wanted)
            }
        }
    }
}
