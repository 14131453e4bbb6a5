import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Printing

// A modal bottom sheet listing the printers of a LAN scan; a tap answers that printer's
// index, any other closing answers -1.
Drawer {
    id: discoveredSheet

    property var devices: []
    signal answered(int index)

    property bool answeredOnce: false

    edge: Qt.BottomEdge
    modal: true
    width: parent ? parent.width : 0
    height: Math.min(parent ? parent.height : 0, sheetColumn.implicitHeight + 32)

    DiscoveredPrintersSheetModel {
        id: sheetModel
        devices: discoveredSheet.devices
    }

    function answer(index) {
        if (answeredOnce)
            return
        answeredOnce = true
        answered(index)
        close()
    }

    onOpened: answeredOnce = false
    onClosed: answer(-1)

    ColumnLayout {
        id: sheetColumn
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        Label {
            text: "Imprimantes LAN détectées"
            font.pixelSize: AppTheme.light.titleLarge
            font.bold: true
            color: AppTheme.light.text
            Layout.fillWidth: true
        }
        Label {
            text: sheetModel.countText
            wrapMode: Text.WordWrap
            color: AppTheme.light.text
            Layout.fillWidth: true
        }
        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitHeight: contentHeight
            clip: true
            model: sheetModel.entries
            delegate: ItemDelegate {
                required property var model
                required property int index
                width: ListView.view.width
                contentItem: ColumnLayout {
                    spacing: 2
                    Label { text: model.title; font.bold: true; color: AppTheme.light.text }
                    Label { text: model.subtitle; color: AppTheme.light.text }
                }
                onClicked: discoveredSheet.answer(index)
            }
        }
    }
}
