import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// "Enlever/remplacer ingredient": ingredients to take off, each with an optional replacement.
Drawer {
    id: ingredientsSheet

    property var request
    readonly property var sheet: request ? request.properties.sheet : null
    parent: Overlay.overlay
    edge: Qt.BottomEdge
    width: parent ? parent.width : 0
    height: parent ? parent.height * 0.82 : 0
    modal: true
    background: Rectangle { color: AppTheme.light.surface; radius: 22 }
    onClosed: if (request) request.dismiss()

    Connections {
        target: ingredientsSheet.request || null
        ignoreUnknownSignals: true
        function onSettled() { ingredientsSheet.close() }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        visible: ingredientsSheet.sheet !== null
        Rectangle { Layout.alignment: Qt.AlignHCenter; width: 40; height: 4; radius: 2; color: AppTheme.light.outline }
        Label { text: "Enlever/remplacer ingredient"; font.bold: true; font.pixelSize: AppTheme.light.titleLarge }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            color: AppTheme.light.secondaryText
            text: "Choisissez un ou plusieurs ingredients a retirer. Pour chacun, vous pouvez garder l assiette telle quelle ou definir un remplacement. Le prix ne change pas."
        }
        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 8
            model: ingredientsSheet.sheet ? ingredientsSheet.sheet.rows : []
            delegate: Rectangle {
                id: ingredientCard
                required property var model
                required property int index
                width: ListView.view.width
                implicitHeight: cardColumn.implicitHeight + 16
                radius: 12
                color: model.selected ? AppTheme.light.highlightFill : "white"
                border.color: model.selected ? AppTheme.light.highlight : AppTheme.light.outline
                TapHandler { onTapped: ingredientsSheet.sheet.toggle(index) }
                ColumnLayout {
                    id: cardColumn
                    anchors.fill: parent
                    anchors.margins: 8
                    RowLayout {
                        CheckBox { checked: model.selected; onToggled: ingredientsSheet.sheet.toggle(index) }
                        ColumnLayout {
                            spacing: 0
                            Label { text: model.name; font.bold: true }
                            Label { text: model.hint; font.pixelSize: 12; color: AppTheme.light.secondaryText }
                        }
                    }
                    RowLayout {
                        visible: model.selected
                        Label { text: "Remplacer par" }
                        ComboBox {
                            model: ingredientCard.model.options
                            currentIndex: ingredientCard.model.choice
                            onActivated: (option) => ingredientsSheet.sheet.setReplacement(index, option)
                        }
                    }
                    Label { visible: model.selected; text: model.detail; font.pixelSize: 12 }
                }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            OrderButton { text: "Annuler"; onClicked: ingredientsSheet.close() }
            OrderButton {
                text: ingredientsSheet.sheet ? ingredientsSheet.sheet.applyLabel : ""
                filled: true
                enabled: ingredientsSheet.sheet && ingredientsSheet.sheet.canApply
                onClicked: ingredientsSheet.request.answer(true)
            }
        }
    }
}
