import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Ordering

// "Nombre de couverts": chips from 1 to 12, a field beyond.
Drawer {
    id: coversSheet

    property var request
    parent: Overlay.overlay
    edge: Qt.BottomEdge
    width: parent ? parent.width : 0
    height: parent ? parent.height * 0.65 : 0
    modal: true
    background: Rectangle { color: AppTheme.light.surface; radius: 22 }
    onClosed: if (request) request.dismiss()

    CoversSheetModel {
        id: coversModel
        Component.onCompleted: start(coversSheet.request ? coversSheet.request.properties.covers : 0)
        onAccepted: (covers) => coversSheet.request.answer(covers)
    }
    Connections {
        target: coversSheet.request || null
        ignoreUnknownSignals: true
        function onSettled() { coversSheet.close() }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        Rectangle { Layout.alignment: Qt.AlignHCenter; width: 40; height: 4; radius: 2; color: AppTheme.light.outline }
        Label { text: "Nombre de couverts"; font.bold: true; font.pixelSize: AppTheme.light.titleLarge }
        Label { text: "Choisissez rapidement le nombre de couverts."; color: AppTheme.light.secondaryText }
        Flow {
            Layout.fillWidth: true
            spacing: 12
            Repeater {
                model: coversModel.chips
                delegate: OrderButton {
                    required property var model
                    text: model.label
                    filled: model.selected
                    onClicked: model.covers > 0 ? coversModel.chooseChip(model.covers) : coversModel.enterManualMode()
                }
            }
        }
        RowLayout {
            visible: coversModel.manualMode
            TextField {
                Layout.preferredWidth: 180
                placeholderText: "Ex: 14"
                text: coversModel.text
                maximumLength: 3
                inputMethodHints: Qt.ImhDigitsOnly
                validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                onTextEdited: coversModel.text = text
                onAccepted: coversModel.submit()
            }
            ToolButton { text: "\u2713"; onClicked: coversModel.submit() }
        }
        Label { visible: coversModel.errorText !== ""; text: coversModel.errorText; color: AppTheme.light.error }
        Item { Layout.fillHeight: true }
    }
}
