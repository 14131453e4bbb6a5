import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Kit
import Orvanel.Printing

// The ticket layout of one role: presets, each component's size and visibility, a live
// preview; nothing is saved before "Enregistrer".
Page {
    id: layoutPage

    property var scope
    property string role: "caisse"
    property string pageTitle
    property string pageSubtitle

    title: pageTitle
    background: Rectangle { color: AppTheme.light.background }

    PrinterTicketLayoutPageModel {
        id: layoutModel
        role: layoutPage.role
        scope: layoutPage.scope
    }

    header: PrinterPageHeader {
        title: layoutPage.pageTitle
        onBack: layoutPage.StackView.view ? layoutPage.StackView.view.pop() : undefined
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: layoutModel.loading
    }

    Label {
        anchors.centerIn: parent
        visible: layoutModel.errorText !== ""
        text: layoutModel.errorText
        color: AppTheme.light.text
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        visible: !layoutModel.loading && layoutModel.errorText === ""

        ColumnLayout {
            width: parent.width
            spacing: 0

            SectionCard {
                Layout.fillWidth: true
                Layout.margins: 16
                Layout.bottomMargin: 0
                title: layoutPage.pageTitle
                subtitle: layoutPage.pageSubtitle

                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    Repeater {
                        model: layoutModel.presets
                        delegate: Button {
                            required property var model
                            required property int index
                            text: model.label
                            ToolTip.visible: hovered
                            ToolTip.text: model.hint
                            onClicked: layoutModel.applyPreset(index)
                        }
                    }
                }

                Repeater {
                    model: layoutModel.components
                    delegate: ColumnLayout {
                        required property var model
                        required property int index
                        Layout.fillWidth: true
                        Rectangle {
                            visible: index > 0
                            Layout.fillWidth: true
                            implicitHeight: 1
                            color: AppTheme.light.outline
                        }
                        LayoutComponentTile {
                            label: model.label
                            help: model.help
                            shown: model.visible
                            sizeIndex: model.sizeIndex
                            sizeLabels: layoutModel.sizeLabels
                            onVisibilitySwitched: visible => layoutModel.setComponentVisible(index, visible)
                            onSizeChosen: sizeIndex => layoutModel.setComponentSize(index, sizeIndex)
                        }
                    }
                }
            }

            SectionCard {
                Layout.fillWidth: true
                Layout.margins: 16
                Layout.bottomMargin: 0
                title: "Apercu"
                subtitle: "Le rendu ci-dessous vous aide a visualiser les tailles avant impression."
                TicketLayoutPreview {
                    objectName: "ticketPreview"
                    lines: layoutModel.previewLines
                    paperWidth: layoutModel.paperWidthPx
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 16
                spacing: 8
                Button {
                    Layout.fillWidth: true
                    text: "Reinitialiser"
                    onClicked: layoutModel.reset()
                }
                ActionButton {
                    Layout.fillWidth: true
                    label: "Enregistrer"
                    glyph: "\uD83D\uDCBE"
                    font.bold: true
                    busy: layoutModel.saving
                    onClicked: layoutModel.save()
                }
            }
        }
    }
}
