import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Orvanel.Theme

// The tiles of the payment sheet, coloured by what they do, with a legend.
Frame {
    id: panel
    property var tiles: []
    signal tileTapped(int kind)

    readonly property real innerWidth: Math.max(0, width - 28)
    readonly property bool compact: innerWidth < 380
    readonly property real tileWidth: Math.min(Math.max((innerWidth - 10) / 2, 126), Math.max(126, innerWidth))
    readonly property var tones: ({
        "payment": { accent: AppTheme.light.paymentTileAccent, background: AppTheme.light.paymentTileFill, border: AppTheme.light.paymentTileBorder, text: AppTheme.light.paymentTileText },
        "discount": { accent: AppTheme.light.discountTileAccent, background: AppTheme.light.discountTileFill, border: AppTheme.light.discountTileBorder, text: AppTheme.light.discountText },
        "neutral": { accent: AppTheme.light.neutralTileAccent, background: AppTheme.light.neutralTileFill, border: AppTheme.light.neutralTileBorder, text: AppTheme.light.neutralTileText }
    })
    function colorsOf(tile, part) {
        if (!tile.enabled)
            return part === "background" ? AppTheme.light.disabledTileFill : part === "border" ? AppTheme.light.paymentBorder : AppTheme.light.disabledTileText
        return tones[tile.tone][part]
    }

    padding: 14
    ColumnLayout {
        width: panel.innerWidth
        spacing: 0

        Repeater {
            model: panel.tiles.filter(t => t.primary)
            delegate: Rectangle {
                objectName: "tile_" + modelData.action
                Layout.fillWidth: true
                Layout.bottomMargin: 10
                implicitHeight: 78
                radius: 16
                color: panel.colorsOf(modelData, "background")
                border.color: panel.colorsOf(modelData, "border")
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 12
                    Rectangle {
                        width: 46; height: 46; radius: 12
                        color: Qt.rgba(0.04, 0.36, 0.19, 0.12)
                        Label { anchors.centerIn: parent; text: "\u2714\u2714"; color: panel.colorsOf(modelData, "text") }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Label { text: modelData.label; font.bold: true; elide: Text.ElideRight; Layout.fillWidth: true; color: panel.colorsOf(modelData, "text") }
                        Label { text: modelData.caption; elide: Text.ElideRight; Layout.fillWidth: true; color: panel.colorsOf(modelData, "text") }
                    }
                    Label { text: "\u2192"; color: panel.colorsOf(modelData, "text") }
                }
                MouseArea { anchors.fill: parent; enabled: modelData.enabled; onClicked: panel.tileTapped(modelData.kind) }
            }
        }
        Flow {
            objectName: "tileGrid"
            Layout.fillWidth: true
            spacing: 10
            Repeater {
                model: panel.tiles.filter(t => !t.primary)
                delegate: Rectangle {
                    objectName: "tile_" + modelData.action
                    width: panel.tileWidth
                    height: 82
                    radius: 16
                    color: panel.colorsOf(modelData, "background")
                    border.color: panel.colorsOf(modelData, "border")
                    property string shownLabel: panel.compact ? modelData.compactLabel : modelData.label
                    ColumnLayout {
                        anchors.centerIn: parent
                        width: parent.width - 12
                        spacing: 2
                        Label {
                            text: parent.parent.shownLabel
                            font.bold: true
                            horizontalAlignment: Text.AlignHCenter
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                            color: panel.colorsOf(modelData, "text")
                        }
                        Label {
                            visible: !panel.compact
                            text: modelData.caption
                            horizontalAlignment: Text.AlignHCenter
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                            color: panel.colorsOf(modelData, "text")
                        }
                    }
                    MouseArea { anchors.fill: parent; enabled: modelData.enabled; onClicked: panel.tileTapped(modelData.kind) }
                }
            }
        }
        Flow {
            Layout.fillWidth: true
            Layout.topMargin: 12
            spacing: 8
            Repeater {
                model: [["Encaisser", "payment"], ["Remise", "discount"], ["Consulter", "neutral"]]
                Rectangle {
                    radius: 10
                    color: panel.tones[modelData[1]].background
                    border.color: panel.tones[modelData[1]].border
                    width: legendText.implicitWidth + 16
                    height: legendText.implicitHeight + 8
                    Label { id: legendText; anchors.centerIn: parent; text: modelData[0]; color: panel.tones[modelData[1]].text }
                }
            }
        }
    }
}
