import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// A bottom sheet of rows; tapping one answers its index.
Drawer {
    id: choiceSheet

    property var request
    parent: Overlay.overlay
    edge: Qt.BottomEdge
    width: parent ? parent.width : 0
    height: parent ? parent.height * 0.65 : 0
    modal: true
    background: Rectangle { color: AppTheme.light.surface; radius: 22 }
    onClosed: if (request) request.dismiss()

    Connections {
        target: choiceSheet.request || null
        ignoreUnknownSignals: true
        function onSettled() { choiceSheet.close() }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        Rectangle { Layout.alignment: Qt.AlignHCenter; width: 40; height: 4; radius: 2; color: AppTheme.light.outline }
        Label {
            text: choiceSheet.request ? choiceSheet.request.properties.title : ""
            font.bold: true
            font.pixelSize: AppTheme.light.titleLarge
        }
        Label {
            visible: text !== ""
            text: choiceSheet.request && choiceSheet.request.properties.subtitle ? choiceSheet.request.properties.subtitle : ""
            color: AppTheme.light.secondaryText
        }
        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: choiceSheet.request ? choiceSheet.request.properties.options : []
            delegate: ItemDelegate {
                required property var modelData
                required property int index
                width: ListView.view.width
                enabled: modelData.enabled === undefined || modelData.enabled
                onClicked: choiceSheet.request.answer(index)
                contentItem: Column {
                    Label { text: modelData.name; font.pixelSize: AppTheme.light.bodyLarge }
                    Label {
                        visible: modelData.detail !== undefined
                        text: modelData.detail !== undefined ? modelData.detail : ""
                        color: AppTheme.light.secondaryText
                        font.pixelSize: AppTheme.light.bodySmall
                    }
                }
            }
        }
    }
}
