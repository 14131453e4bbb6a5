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
    // Prompts that let 0 cancel say what the value does.
    readonly property string valueLine: request && request.properties.valueLine ? request.properties.valueLine : ""
    function line(name) {
        const value = request ? request.properties[name] : undefined
        return value === undefined || value === null ? "" : String(value)
    }
    parent: Overlay.overlay
    edge: Qt.BottomEdge
    width: parent ? parent.width : 0
    height: countColumn.implicitHeight + 48
    modal: true
    background: Rectangle { color: AppTheme.light.surface; radius: 22 }
    onClosed: if (request) request.dismiss()

    Connections {
        target: countSheet.request || null
        ignoreUnknownSignals: true
        function onSettled() { countSheet.close() }
    }

    ColumnLayout {
        id: countColumn
        anchors.fill: parent
        anchors.margins: 16
        Rectangle { Layout.alignment: Qt.AlignHCenter; width: 40; height: 4; radius: 2; color: AppTheme.light.outline }
        // Each prompt brings the lines it has; a missing one takes no room.
        Label { text: countSheet.line("title"); visible: text !== ""; font.bold: true }
        Label { text: countSheet.line("articleLine"); visible: text !== "" }
        Label { text: countSheet.line("supplementLine"); visible: text !== "" }
        Label { text: countSheet.line("question"); visible: text !== ""; wrapMode: Text.Wrap; Layout.fillWidth: true }
        RowLayout {
            Button { text: "\u2212"; enabled: countSheet.count > countSheet.minimum; onClicked: countSheet.count -= 1 }
            Label { text: String(countSheet.count); font.bold: true }
            Button { text: "+"; enabled: countSheet.count < countSheet.maximum; onClicked: countSheet.count += 1 }
        }
        Label {
            visible: countSheet.valueLine !== ""
            text: countSheet.count === 0 ? countSheet.request.properties.zeroLine
                                         : countSheet.valueLine.replace("%1", countSheet.count)
        }
        RowLayout {
            Button {
                text: countSheet.request && countSheet.request.properties.closeLabel ? countSheet.request.properties.closeLabel : "Annuler"
                onClicked: countSheet.close()
            }
            Button {
                text: countSheet.count === 0 && countSheet.request.properties.zeroAction ? countSheet.request.properties.zeroAction
                                                                                        : "Appliquer sur " + countSheet.count
                onClicked: countSheet.request.answer(countSheet.count)
            }
        }
    }
}
