import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// The ticket a session would give now, in one of three modes, with its print state and
// the open button. The body keeps its scroll position while the session or mode changes.
Rectangle {
    id: previewCard

    // The model's preview: title, lines, chips, paidWatermark, openLabel.
    property var preview: ({})
    property int mode: 2
    property color accent: AppTheme.light.primary
    property color accentFill: Qt.rgba(0.059, 0.361, 0.180, 0.12)
    property color idleBorder: AppTheme.light.controlBorder
    property color openButtonColor: accent
    signal modeChosen(int mode)
    signal openRequested()

    radius: 18
    color: AppTheme.light.surface
    border.color: AppTheme.light.outline

    readonly property var modeButtons: [
        { mode: 0, icon: "\uD83C\uDF78", tooltip: "Apercu Bar" },
        { mode: 1, icon: "\uD83C\uDF74", tooltip: "Apercu Cuisine" },
        { mode: 2, icon: "\uD83D\uDCC3", tooltip: "Apercu Caisse" }
    ]

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 10

        Label {
            objectName: "previewTitle"
            Layout.alignment: Qt.AlignHCenter
            text: previewCard.preview.title || ""
            font.pixelSize: 17
            font.weight: Font.Bold
        }

        Row {
            Layout.alignment: Qt.AlignHCenter
            spacing: 10
            Repeater {
                model: previewCard.modeButtons
                AbstractButton {
                    id: modeButton
                    required property var modelData
                    readonly property bool current: previewCard.mode === modelData.mode
                    objectName: "previewMode" + modelData.mode
                    width: 48
                    height: 42
                    ToolTip.visible: hovered
                    ToolTip.text: modelData.tooltip
                    Accessible.name: modelData.tooltip
                    onClicked: previewCard.modeChosen(modelData.mode)
                    background: Rectangle {
                        radius: 12
                        color: modeButton.current ? previewCard.accentFill : AppTheme.light.surface
                        border.color: modeButton.current ? previewCard.accent : previewCard.idleBorder
                        border.width: modeButton.current ? 1.6 : 1
                    }
                    contentItem: Text {
                        text: modeButton.modelData.icon
                        font.pixelSize: 21
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
        }

        Flow {
            Layout.fillWidth: true
            visible: (previewCard.preview.chips || []).length > 0
            spacing: 8
            Repeater {
                model: previewCard.preview.chips || []
                Rectangle {
                    required property var modelData
                    readonly property color tone: AppTheme.toneColor(modelData.tone)
                    width: chipContent.implicitWidth + 20
                    height: 30
                    radius: 15
                    color: Qt.rgba(tone.r, tone.g, tone.b, 0.12)
                    border.color: Qt.rgba(tone.r, tone.g, tone.b, 0.35)
                    Row {
                        id: chipContent
                        anchors.centerIn: parent
                        spacing: 6
                        Text { text: modelData.icon === "printFailed" ? "\u26D4" : modelData.icon === "clock" ? "\u23F0" : "\uD83D\uDDA8"; font.pixelSize: 14 }
                        Text { objectName: "previewChip"; text: modelData.text; color: parent.parent.tone; font.pixelSize: 13; font.weight: Font.DemiBold }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: AppTheme.light.surface
            border.color: AppTheme.light.controlBorder
            radius: 8
            clip: true

            Flickable {
                id: ticketBody
                objectName: "ticketBody"
                anchors.fill: parent
                anchors.margins: 10
                contentHeight: ticketLines.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                onContentHeightChanged: returnToBounds()
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

                Column {
                    id: ticketLines
                    width: ticketBody.width - 12
                    Repeater {
                        model: previewCard.preview.lines || []
                        Text {
                            required property var modelData
                            width: ticketLines.width
                            topPadding: 1.5
                            bottomPadding: 1.5
                            text: modelData.text
                            font.family: "DejaVu Sans Mono"
                            font.pixelSize: modelData.fontSize
                            font.weight: modelData.weight
                            lineHeight: 1.15
                            color: AppTheme.light.receiptInk
                            wrapMode: Text.Wrap
                            horizontalAlignment: modelData.centered ? Text.AlignHCenter : Text.AlignLeft
                        }
                    }
                }
            }

            PaidTicketWatermark {
                anchors.fill: parent
                visible: previewCard.preview.paidWatermark === true
            }
        }

        AbstractButton {
            id: openButton
            objectName: "previewOpenButton"
            Layout.fillWidth: true
            implicitHeight: 48
            text: previewCard.preview.openLabel || ""
            onClicked: previewCard.openRequested()
            background: Rectangle { radius: 14; color: previewCard.openButtonColor; opacity: openButton.pressed ? 0.8 : 1 }
            contentItem: Item {
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    Text { text: "\u270E"; color: AppTheme.light.textOnFilled; font.pixelSize: 18 }
                    Text { text: openButton.text; color: AppTheme.light.textOnFilled; font.pixelSize: 15; font.weight: Font.Bold }
                }
            }
        }
    }
}
