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
    parent: Overlay.overlay
    edge: Qt.BottomEdge
    width: parent ? parent.width : 0
    height: countColumn.implicitHeight + 48
    modal: true
    onClosed: if (request) request.dismiss()

    Connections {
        target: countSheet.request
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
            Button { text: "\u2212"; enabled: countSheet.count >= 2; onClicked: countSheet.count -= 1 }
            Label { text: String(countSheet.count); font.bold: true }
            Button { text: "+"; enabled: countSheet.count < countSheet.maximum; onClicked: countSheet.count += 1 }
        }
        RowLayout {
            Button { text: "Annuler"; onClicked: countSheet.close() }
            Button { text: "Appliquer sur " + countSheet.count; onClicked: countSheet.request.answer(countSheet.count) }
        }
    }
}
