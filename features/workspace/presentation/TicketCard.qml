import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme

// One session of the tickets list; the whole card selects it.
AbstractButton {
    id: ticketCard

    required property var card
    property bool selected: false
    property bool compact: false
    signal previewRequested()
    signal printRequested()

    implicitHeight: column.implicitHeight + 28
    background: Rectangle {
        radius: 16
        color: ticketCard.selected ? AppTheme.light.selectedFill : "white"
        border.color: ticketCard.selected ? AppTheme.light.info : AppTheme.light.panelBorder
        border.width: ticketCard.selected ? 2 : 1
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 14
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Rectangle {
                implicitWidth: badgeText.implicitWidth + 16
                implicitHeight: badgeText.implicitHeight + 6
                radius: 8
                color: ticketCard.card.badgeScheduled ? AppTheme.light.infoFill : ticketCard.card.badgeTakeaway ? AppTheme.light.takeawayBadgeFill : AppTheme.light.settledFill
                Label {
                    id: badgeText
                    anchors.centerIn: parent
                    text: (ticketCard.card.badgeScheduled ? "\u23F0 " : "") + ticketCard.card.badgeText
                    font.pixelSize: 12
                    font.bold: true
                    color: ticketCard.card.badgeScheduled ? AppTheme.light.info : ticketCard.card.badgeTakeaway ? AppTheme.light.takeawayAccent : AppTheme.light.settled
                }
                ToolTip.visible: ticketCard.card.badgeScheduled && badgeHover.hovered
                ToolTip.text: "Impression production programmee"
                HoverHandler { id: badgeHover }
            }
            Label {
                text: ticketCard.card.title
                font.bold: true
                font.pixelSize: 16
                wrapMode: Text.WordWrap
                maximumLineCount: ticketCard.compact ? 2 : 100
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label { text: ticketCard.card.dateTime; color: AppTheme.light.captionText; font.pixelSize: 12 }
        }
        Repeater {
            model: ticketCard.card.subtitleLines
            Label { required property string modelData; text: modelData; color: AppTheme.light.detailText; font.pixelSize: 13 }
        }
        Rectangle {
            visible: ticketCard.card.linesPreview !== ""
            Layout.fillWidth: true
            implicitHeight: previewText.implicitHeight + 12
            radius: 8
            color: AppTheme.light.quietPanelFill
            Label {
                id: previewText
                anchors.fill: parent
                anchors.margins: 6
                text: ticketCard.card.linesPreview
                wrapMode: Text.WordWrap
                maximumLineCount: ticketCard.compact ? 1 : 2
                elide: Text.ElideRight
                font.pixelSize: 13
            }
        }
        Rectangle {
            visible: ticketCard.card.matches !== ""
            Layout.fillWidth: true
            implicitHeight: matchText.implicitHeight + 12
            radius: 8
            color: AppTheme.light.matchFill
            Label {
                id: matchText
                anchors.fill: parent
                anchors.margins: 6
                text: ticketCard.card.matches
                color: AppTheme.light.discountText
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: 13
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Label { visible: !ticketCard.compact; text: ticketCard.card.linesCount; color: AppTheme.light.detailText }
            Flow {
                Layout.fillWidth: true
                spacing: 6
                Pill { text: ticketCard.card.statusText; tone: AppTheme.light.ticketAccents[ticketCard.card.statusAccent] }
                Pill { text: ticketCard.card.serviceText; tone: AppTheme.light.detailText }
                Pill { visible: ticketCard.card.productionText !== ""; text: ticketCard.card.productionText; tone: AppTheme.light.info }
            }
            Label { visible: ticketCard.compact; text: ticketCard.card.total; font.bold: true }
            ActionButton {
                visible: !ticketCard.compact
                text: "\uD83D\uDC41 Apercu"
                onClicked: ticketCard.previewRequested()
            }
            ActionButton {
                visible: !ticketCard.compact
                filled: true
                text: "\uD83D\uDDA8 Imprimer"
                onClicked: ticketCard.printRequested()
            }
        }
        Label { visible: !ticketCard.compact; text: "Total : " + ticketCard.card.total; font.bold: true }
    }
}
