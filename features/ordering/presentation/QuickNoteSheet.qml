import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// "Remarque rapide": a note of the dictionary, or none.
Drawer {
    id: quickSheet

    property var request
    readonly property var notes: request ? request.properties.notes : []
    parent: Overlay.overlay
    edge: Qt.BottomEdge
    width: parent ? parent.width : 0
    height: parent ? parent.height * 0.65 : 0
    modal: true
    background: Rectangle { color: AppTheme.light.surface; radius: 22 }
    onClosed: if (request) request.dismiss()

    Connections {
        target: quickSheet.request || null
        ignoreUnknownSignals: true
        function onSettled() { quickSheet.close() }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        Rectangle { Layout.alignment: Qt.AlignHCenter; width: 40; height: 4; radius: 2; color: AppTheme.light.outline }
        Label { text: "Remarque rapide"; font.bold: true; font.pixelSize: AppTheme.light.titleLarge }
        Label { text: "Choisissez une remarque du dico manuel."; color: AppTheme.light.secondaryText }
        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: quickSheet.notes
            delegate: ItemDelegate {
                required property string modelData
                width: ListView.view.width
                text: (quickSheet.request && quickSheet.request.properties.currentNote === modelData ? "\u2713 " : "") + modelData
                onClicked: quickSheet.request.answer(modelData)
            }
        }
        ColumnLayout {
            visible: quickSheet.notes.length === 0
            Label { text: "Aucune note configuree" }
            Label {
                text: "Ajoutez des notes dans Reglages > Point de vente > Dico Notes manuelles."
                color: AppTheme.light.secondaryText
                font.pixelSize: AppTheme.light.bodySmall
            }
        }
        ItemDelegate {
            Layout.fillWidth: true
            text: "\u2715 Supprimer la remarque"
            onClicked: quickSheet.request.answer("")
        }
    }
}
