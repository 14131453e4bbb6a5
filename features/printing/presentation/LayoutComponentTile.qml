import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// One ticket component: shown or hidden, and its size while shown.
ColumnLayout {
    id: componentTile

    property string label
    property string help
    property bool shown: true
    property int sizeIndex: 2
    property var sizeLabels: []
    signal visibilitySwitched(bool visible)
    signal sizeChosen(int sizeIndex)

    Layout.fillWidth: true
    spacing: 4

    RowLayout {
        Layout.fillWidth: true
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label { text: componentTile.label; font.bold: true; color: AppTheme.light.text }
            Label {
                text: componentTile.help
                color: AppTheme.light.secondaryText
                wrapMode: Text.WordWrap
                Layout.fillWidth: true
            }
            Label {
                text: componentTile.shown ? "Affiche" : "Masque"
                color: componentTile.shown ? AppTheme.light.success : AppTheme.light.disabledInk
            }
        }
        Switch {
            checked: componentTile.shown
            onToggled: componentTile.visibilitySwitched(checked)
        }
    }
    RowLayout {
        enabled: componentTile.shown
        spacing: 4
        Repeater {
            model: componentTile.sizeLabels
            delegate: Button {
                required property string modelData
                required property int index
                text: modelData
                checkable: true
                checked: index === componentTile.sizeIndex
                onClicked: componentTile.sizeChosen(index)
            }
        }
    }
}
