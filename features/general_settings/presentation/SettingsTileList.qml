import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// A heading, a line of text and the tiles under it, scrolling with a 16-pixel margin.
ScrollView {
    id: tileList

    property string heading
    property string intro
    property var tiles: []
    signal tileClicked(string name)

    contentWidth: availableWidth

    ColumnLayout {
        x: 16
        width: tileList.availableWidth - 32
        spacing: 12

        Item { Layout.preferredHeight: 4 }
        Label {
            Layout.fillWidth: true
            text: tileList.heading
            font.pixelSize: AppTheme.light.headline
            font.bold: true
            color: AppTheme.light.text
            wrapMode: Text.WordWrap
        }
        Label {
            Layout.fillWidth: true
            text: tileList.intro
            font.pixelSize: AppTheme.light.bodyLarge
            color: AppTheme.light.secondaryText
            wrapMode: Text.WordWrap
        }
        Repeater {
            model: tileList.tiles
            delegate: SettingsTileCard {
                required property var model
                objectName: model.name + "Tile"
                glyph: model.glyph
                title: model.title
                subtitle: model.subtitle
                onClicked: tileList.tileClicked(model.name)
            }
        }
        Item { Layout.preferredHeight: 4 }
    }
}
