import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// "Verifier les doublons": the sessions sharing a number, oldest first, to merge or keep apart.
Drawer {
    id: conflictSheet

    property var conflict: ({})
    signal keepSeparate()
    signal merge()

    edge: Qt.BottomEdge
    modal: true
    width: parent ? parent.width : 600
    height: Math.min(sheetColumn.implicitHeight + 40, (parent ? parent.height : 600) * 0.9)

    background: Rectangle { color: AppTheme.light.surface; radius: 22 }

    Flickable {
        anchors.fill: parent
        anchors.margins: 20
        contentHeight: sheetColumn.implicitHeight
        clip: true

        ColumnLayout {
            id: sheetColumn
            width: parent.width
            spacing: 10

            Rectangle { Layout.alignment: Qt.AlignHCenter; width: 40; height: 4; radius: 2; color: AppTheme.light.sheetHandle }
            Label { text: "Verifier les doublons"; font.pixelSize: 20; font.weight: Font.Bold }
            Label { Layout.fillWidth: true; text: conflictSheet.conflict.sheetText || ""; wrapMode: Text.Wrap }

            Repeater {
                model: conflictSheet.conflict.rows || []
                RowLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 12
                    Text { text: modelData.destination ? "\u21C9" : "\uD83C\uDF7D"; font.pixelSize: 22 }
                    ColumnLayout {
                        spacing: 2
                        Label { text: modelData.title; font.weight: Font.DemiBold }
                        Label { text: modelData.subtitle; color: AppTheme.light.secondaryText }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Button { font.capitalization: Font.MixedCase;
                    Layout.fillWidth: true
                    text: "Garder separees"
                    onClicked: { conflictSheet.close(); conflictSheet.keepSeparate() }
                }
                Button { font.capitalization: Font.MixedCase;
                    objectName: "mergeButton"
                    Layout.fillWidth: true
                    highlighted: true
                    text: conflictSheet.conflict.mergeLabel || ""
                    onClicked: { conflictSheet.close(); conflictSheet.merge() }
                }
            }
        }
    }
}
