import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Boards
import Orvanel.Theme

// The dining room: summary, duplicate warning, the column of open tables and the
// preview of the selected one.
Page {
    id: tablesPage

    property var scope
    readonly property TablesPageModel model: tablesModel

    background: Rectangle { color: AppTheme.light.background }

    TablesPageModel {
        id: tablesModel
        scope: tablesPage.scope
        layout.availableWidth: workingArea.width
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        ScrollView {
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            ScrollBar.vertical.policy: ScrollBar.AlwaysOff
            Row {
                spacing: 12
                Repeater {
                    model: tablesModel.summaryChips
                    SummaryChip {
                        required property var model
                        required property int index
                        objectName: "summaryChip" + index
                        glyph: ["\uD83C\uDF7D", "\uD83D\uDC65", "\u23F3", "\uD83D\uDCB6"][index]
                        value: model.text
                        tooltip: model.tooltip
                        onClicked: if (index === 3) tablesModel.toggleTotal()
                    }
                }
            }
        }

        Rectangle {
            objectName: "duplicateConflictBanner"
            Layout.fillWidth: true
            visible: tablesModel.conflict.text !== undefined
            implicitHeight: bannerColumn.implicitHeight + 24
            radius: 14
            color: AppTheme.light.highlightFill
            border.color: AppTheme.light.tablesAttention
            ColumnLayout {
                id: bannerColumn
                anchors.fill: parent
                anchors.margins: 12
                spacing: 6
                RowLayout {
                    spacing: 8
                    Text { text: "\u21C9"; font.pixelSize: 20; color: AppTheme.light.tablesAttention }
                    Label { text: "Doublon possible detecte"; font.weight: Font.Bold }
                }
                Label { Layout.fillWidth: true; text: tablesModel.conflict.text || ""; wrapMode: Text.Wrap }
                RowLayout {
                    spacing: 10
                    Button { font.capitalization: Font.MixedCase; text: "Garder separees"; onClicked: tablesModel.keepFirstConflictSeparate() }
                    Button { font.capitalization: Font.MixedCase; objectName: "compareButton"; text: "Comparer"; onClicked: conflictSheet.open() }
                }
            }
        }

        Item {
            id: workingArea
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                id: tableColumn
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: tablesModel.layout.columnWidth
                spacing: 10

                AbstractButton {
                    id: addTableButton
                    objectName: "addTableButton"
                    Layout.fillWidth: true
                    Layout.preferredHeight: tablesModel.layout.cellSize
                    enabled: !tablesModel.creating
                    Accessible.name: "Ajout Table"
                    onClicked: if (tablesModel.beginNewTable()) { newTableDialog.reset(); newTableDialog.open() }
                    background: Rectangle { radius: 16; color: AppTheme.light.surface; border.color: AppTheme.light.primary; border.width: 1.4 }
                    contentItem: Item {
                        readonly property real glyph: Math.max(28, Math.min(40, tablesModel.layout.cellSize * 0.34))
                        Text {
                            anchors.centerIn: parent
                            visible: !tablesModel.creating
                            text: "+"
                            font.pixelSize: parent.glyph
                            font.weight: Font.Bold
                            color: AppTheme.light.primary
                        }
                        BusyIndicator {
                            anchors.centerIn: parent
                            visible: tablesModel.creating
                            running: visible
                            width: parent.glyph
                            height: parent.glyph
                        }
                    }
                }

                ListView {
                    objectName: "tableList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    spacing: 10
                    model: tablesModel.cells
                    // Bound to the row's roles, so that a changed field redraws only itself.
                    delegate: TableCell {
                        required property var model
                        width: ListView.view.width
                        cell: model
                        size: tablesModel.layout.cellSize
                        onTapped: tablesModel.select(model.id)
                        onDoubleTapped: tablesModel.openSession(model.id)
                    }
                }
            }

            TicketPreviewCard {
                objectName: "selectedTablePreview"
                anchors.left: tableColumn.right
                anchors.leftMargin: 12
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                visible: tablesModel.selectedId !== ""
                preview: tablesModel.preview.content
                mode: tablesModel.preview.mode
                onModeChosen: (mode) => tablesModel.preview.setMode(mode)
                onOpenRequested: tablesModel.preview.open()
            }

            Rectangle {
                anchors.left: tableColumn.right
                anchors.leftMargin: 12
                anchors.right: parent.right
                anchors.top: parent.top
                height: emptyColumn.implicitHeight + 40
                visible: tablesModel.selectedId === ""
                radius: 18
                color: AppTheme.light.surface
                border.color: AppTheme.light.outline
                ColumnLayout {
                    id: emptyColumn
                    anchors.fill: parent
                    anchors.margins: 20
                    Label { text: "Aucune table ouverte"; font.pixelSize: 18; font.weight: Font.Bold }
                    Label {
                        Layout.fillWidth: true
                        text: "Utilisez Ajout Table dans la colonne de gauche pour demarrer le service."
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }

    NewTableDialog {
        id: newTableDialog
        objectName: "newTableDialog"
        onChosen: (covers, note) => tablesModel.openNewTable(covers, note)
        onCancelled: tablesModel.cancelNewTable()
    }

    DuplicateConflictSheet {
        id: conflictSheet
        objectName: "conflictSheet"
        conflict: tablesModel.conflict
        onKeepSeparate: tablesModel.keepFirstConflictSeparate()
        onMerge: tablesModel.mergeFirstConflict()
    }
}
