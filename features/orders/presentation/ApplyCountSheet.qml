import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// On how many articles a change applies: a counter from 1 to the given maximum.
Drawer {
    id: countSheet

    property var request
    property int count: 1
    readonly property int maximum: request ? request.properties.maximum : 1
    readonly property int minimum: request && request.properties.minimum !== undefined ? request.properties.minimum : 1
    // The note prompt speaks of a note and lets 0 cancel it.
    readonly property bool noteCounter: request && request.properties.noteCounter === true
    parent: Overlay.overlay
    edge: Qt.BottomEdge
    width: parent ? parent.width : 0
    height: countColumn.implicitHeight + 48
    modal: true
    background: Rectangle { color: AppTheme.light.surface; radius: 22 }
    onClosed: if (request) request.dismiss()

    Connections {
        target: countSheet.request
        ignoreUnknownSignals: true
        function onSettled() { countSheet.close() }
    }

    ColumnLayout {
        id: countColumn
        anchors.fill: parent
        anchors.margins: 16
        Rectangle { Layout.alignment: Qt.AlignHCenter; width: 40; height: 4; radius: 2; color: AppTheme.light.outline }
        Label { text: countSheet.request ? countSheet.request.properties.title : ""; font.bold: true }
        Label { text: countSheet.request ? countSheet.request.properties.articleLine : "" }
        Label { text: countSheet.request ? countSheet.request.properties.supplementLine : "" }
        Label { text: countSheet.request ? countSheet.request.properties.question : ""; wrapMode: Text.Wrap; Layout.fillWidth: true }
        RowLayout {
            Button { text: "\u2212"; enabled: countSheet.count > countSheet.minimum; onClicked: countSheet.count -= 1 }
            Label { text: String(countSheet.count); font.bold: true }
            Button { text: "+"; enabled: countSheet.count < countSheet.maximum; onClicked: countSheet.count += 1 }
        }
        Label {
            visible: countSheet.noteCounter
            text: countSheet.count === 0 ? "Aucune note ne sera appliquee."
                                         : "La note sera appliquee sur " + countSheet.count + " article(s)."
        }
        RowLayout {
            Button { text: countSheet.noteCounter ? "Fermer" : "Annuler"; onClicked: countSheet.close() }
            Button {
                text: countSheet.noteCounter && countSheet.count === 0 ? "Annuler la note" : "Appliquer sur " + countSheet.count
                onClicked: countSheet.request.answer(countSheet.count)
            }
        }
    }
}
