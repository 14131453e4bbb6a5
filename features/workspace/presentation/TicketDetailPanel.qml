import QtQuick
import QtQuick.Controls
import Orvanel.Workspace
import QtQuick.Layouts
import Orvanel.Kit
import Orvanel.Theme

// The detail of one session: header chips, history, print states, the preview and the
// buttons. It holds nothing: its host gives the detail and runs what the buttons ask.
Rectangle {
    id: detailPanel

    required property var pageModel
    property var detail: ({})
    property bool compact: false
    signal previewModeChosen(int mode)
    signal relatedChosen(string sessionId)
    // Reopen and duplicate leave the page: a sheet closes first.
    signal leaving()

    radius: 18
    color: "white"
    border.color: AppTheme.light.panelBorder

    function run(action) {
        const id = detail.id
        if (action === TicketKinds.MarkPaid) {
            paymentMenu.popup()
            return
        }
        if (action === TicketKinds.OpenDiscount) {
            discountSheet.sessionId = id
            discountSheet.discount = detail.discount
            discountSheet.open()
            return
        }
        if (action === TicketKinds.Reopen || action === TicketKinds.Duplicate)
            leaving()
        pageModel.detail.run(action, id)
    }

    component ChipRow: Flow {
        property var texts: []
        spacing: 6
        visible: texts.length > 0
        Repeater {
            model: parent.texts
            Pill { required property var modelData; text: modelData; tone: AppTheme.light.chipText }
        }
    }

    component Details: ColumnLayout {
        spacing: 6
        ChipRow { Layout.fillWidth: true; texts: detailPanel.detail.dateChips || [] }
        ChipRow { Layout.fillWidth: true; texts: detailPanel.detail.vatChips || [] }
        Flow {
            Layout.fillWidth: true
            spacing: 6
            Repeater {
                model: detailPanel.detail.badges || []
                Pill { required property var modelData; text: modelData.icon + " " + modelData.label; tone: AppTheme.light.ticketAccents[modelData.accent] }
            }
        }
    }

    component Controls: Flow {
        spacing: 8
        Repeater {
            model: detailPanel.detail.controls || []
            ActionButton {
                required property var modelData
                objectName: "control_" + modelData.name
                text: modelData.label
                enabled: modelData.enabled
                filled: modelData.action === TicketKinds.MarkPaid
                ToolTip.visible: modelData.action === TicketKinds.MarkPaid && hovered
                ToolTip.text: "Marquer comme regle"
                onClicked: detailPanel.run(modelData.action)
            }
        }
    }

    Menu {
        id: paymentMenu
        objectName: "paymentMenu"
        Instantiator {
            model: detailPanel.detail.paymentMethods || []
            delegate: MenuItem {
                required property var modelData
                text: modelData.label
                onTriggered: detailPanel.pageModel.detail.markPaid(detailPanel.detail.id, modelData.key)
            }
            onObjectAdded: (index, item) => paymentMenu.insertItem(index, item)
            onObjectRemoved: (index, item) => paymentMenu.removeItem(item)
        }
    }

    DiscountSheet { id: discountSheet; objectName: "discountSheet"; pageModel: detailPanel.pageModel }

    // The header and the buttons stay in place; the sections and the preview between them
    // scroll (a 1280 x 720 window cannot show them all).
    DialogFrame {
        id: panelFrame
        objectName: "detailFrame"
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        header: [
            Label {
                objectName: "detailTitle"
                text: detailPanel.detail.title || ""
                font.bold: true
                font.pixelSize: 22
                wrapMode: Text.WordWrap
                Layout.fillWidth: true
            },
            Flow {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: detailPanel.detail.mainChips || []
                    Pill {
                        required property var modelData
                        required property int index
                        readonly property bool settlement: index === (detailPanel.detail.mainChips || []).length - 1
                        text: settlement ? (detailPanel.detail.paid ? "\u2714 " : "\u23F3 ") + modelData : modelData
                        tone: settlement ? (detailPanel.detail.paid ? AppTheme.light.settled : AppTheme.light.attention) : AppTheme.light.chipText
                    }
                }
            },
            Details { visible: !detailPanel.compact; Layout.fillWidth: true },
            ExpandableSectionCard {
                visible: detailPanel.compact
                Layout.fillWidth: true
                title: "Informations detaillees"
                Details { Layout.fillWidth: true }
            },
            FilterChips {
                Layout.fillWidth: true
                namePrefix: "previewPill"
                // bar, cuisine, caisse: the order of the preview modes.
                labels: ["Bar", "Cuisine", "Ticket"]
                current: detailPanel.detail.previewMode !== undefined ? detailPanel.detail.previewMode : -1
                onPicked: index => detailPanel.previewModeChosen(index)
            }
        ]

        Item {
            Layout.fillWidth: true
            implicitHeight: sections.implicitHeight

            ColumnLayout {
                id: sections
                width: parent.width
                spacing: 6

                SectionTitle { visible: (detailPanel.detail.timeline || []).length > 0; text: "Chronologie" }
                Repeater {
                    model: detailPanel.detail.timeline || []
                    InfoRow {
                        required property var modelData
                        Layout.fillWidth: true
                        icon: modelData.icon
                        tone: AppTheme.light.ticketAccents[modelData.accent]
                        title: modelData.title
                        lines: [modelData.description, modelData.date].filter(text => text !== "")
                    }
                }
                SectionTitle { text: "Audit ticket" }
                Repeater {
                    model: detailPanel.detail.audit || []
                    InfoRow { required property var modelData; Layout.fillWidth: true; title: modelData.label; lines: [modelData.value] }
                }
                SectionTitle { visible: (detailPanel.detail.related || []).length > 0; text: "Autres tickets lies" }
                Repeater {
                    model: detailPanel.detail.related || []
                    InfoRow {
                        required property var modelData
                        Layout.fillWidth: true
                        icon: "\u2197"
                        title: modelData.title
                        lines: [modelData.subtitle]
                        onTapped: detailPanel.relatedChosen(modelData.id)
                    }
                }
                SectionTitle { visible: detailPanel.detail.hasJobs === true; text: "Etat d'impression" }
                Repeater {
                    model: detailPanel.detail.printSummary || []
                    InfoRow {
                        required property var modelData
                        Layout.fillWidth: true
                        icon: "\uD83D\uDDA8"
                        tone: AppTheme.light.ticketAccents[modelData.accent]
                        title: modelData.title
                        lines: [modelData.subtitle]
                        trailing: modelData.attempts
                    }
                }
                SectionTitle { visible: detailPanel.detail.hasJobs === true; text: detailPanel.detail.historyTitle || "" }
                Repeater {
                    model: detailPanel.detail.history || []
                    InfoRow {
                        required property var modelData
                        Layout.fillWidth: true
                        icon: modelData.icon
                        tone: AppTheme.light.ticketAccents[modelData.accent]
                        title: modelData.title
                        lines: [modelData.subtitle].concat(modelData.details)
                        trailing: modelData.attempts
                    }
                }
                SectionTitle { text: detailPanel.detail.previewTitle || "" }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: previewColumn.implicitHeight + 24
                    radius: 12
                    color: AppTheme.light.receiptFill
                    border.color: AppTheme.light.panelBorder
                    Column {
                        id: previewColumn
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.margins: 12
                        Repeater {
                            model: detailPanel.detail.previewLines || []
                            Text {
                                required property var modelData
                                width: previewColumn.width
                                text: modelData.text
                                font.family: "monospace"
                                font.pointSize: modelData.points
                                font.weight: modelData.weight
                                horizontalAlignment: modelData.centered ? Text.AlignHCenter : Text.AlignLeft
                                wrapMode: Text.WrapAnywhere
                            }
                        }
                    }
                }
            }
        }

        actions: [
            Controls { visible: !detailPanel.compact; Layout.fillWidth: true },
            ExpandableSectionCard {
                objectName: "cashActionsCard"
                visible: detailPanel.compact
                Layout.fillWidth: true
                title: "Actions caisse"
                Controls { Layout.fillWidth: true }
            }
        ]
    }
}
