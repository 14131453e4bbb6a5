import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel.Theme
import Orvanel.Ordering

// One display line: what it is, its price and production state, and its gestures:
// swipe left to decrease or cancel, double tap for quick actions, "+" for one more,
// a downward flick on the quantity cell to type the quantity.
Rectangle {
    id: lineCard

    property var line
    signal swipedLeft()
    signal swipedRight()
    signal doubleTapped()
    signal plusTapped()
    signal quantityFlicked(real velocity)

    implicitHeight: Math.max(64, content.implicitHeight + 16)
    radius: 14
    color: line.tone === OrderKinds.CorrectionToSend ? AppTheme.light.highlightFill : line.tone === OrderKinds.Correction ? AppTheme.light.chipFill
         : line.tone === OrderKinds.Printing ? AppTheme.light.infoFill : line.tone === OrderKinds.Pending ? AppTheme.light.pendingFill : "white"
    border.color: line.tone === OrderKinds.CorrectionToSend ? AppTheme.light.highlight : line.tone === OrderKinds.Correction ? AppTheme.light.controlBorder
                : line.tone === OrderKinds.Printing ? AppTheme.light.infoBorder : Qt.rgba(0, 0, 0, 0.08)

    // The swipe never removes the card: it slides back and the flow decides.
    DragHandler {
        id: swipe
        target: null
        enabled: lineCard.line.canSwipeLeft || lineCard.line.canSwipeRight
        xAxis.enabled: true
        yAxis.enabled: false
        onActiveChanged: {
            if (active)
                return
            if (translation.x < -80 && lineCard.line.canSwipeLeft)
                lineCard.swipedLeft()
            else if (translation.x > 80 && lineCard.line.canSwipeRight)
                lineCard.swipedRight()
        }
    }
    TapHandler {
        enabled: lineCard.line.canDoubleTap
        onDoubleTapped: lineCard.doubleTapped()
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 10
        ColumnLayout {
            id: content
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                Label { Layout.fillWidth: true; text: lineCard.line.title; font.bold: true; elide: Text.ElideRight; color: AppTheme.light.text }
                Label {
                    visible: lineCard.line.entree
                    text: "Entree"
                    font.pixelSize: 11
                    color: AppTheme.light.info
                }
                Label {
                    visible: lineCard.line.chip !== ""
                    text: lineCard.line.chip
                    font.pixelSize: 11
                    font.bold: true
                    color: lineCard.line.tone === OrderKinds.CorrectionToSend ? AppTheme.light.attention : AppTheme.light.captionText
                }
            }
            Label {
                text: lineCard.line.subtitle
                font.pixelSize: 12
                color: lineCard.line.tone === OrderKinds.Printing ? AppTheme.light.info : lineCard.line.tone === OrderKinds.CorrectionToSend ? AppTheme.light.attention : AppTheme.light.secondaryText
            }
            Repeater {
                model: lineCard.line.details
                delegate: Label { required property string modelData; text: modelData; font.pixelSize: 12; color: AppTheme.light.text }
            }
            Label {
                visible: lineCard.line.note !== ""
                text: lineCard.line.note
                font.pixelSize: 12
                font.italic: true
                color: AppTheme.light.text
            }
        }
        ColumnLayout {
            spacing: 4
            Rectangle {
                objectName: "quantityCell"
                implicitWidth: 40
                implicitHeight: 26
                radius: 8
                color: lineCard.line.quantityLocked ? AppTheme.light.quietFill : AppTheme.light.editFill
                Label { anchors.centerIn: parent; text: lineCard.line.quantityLocked ? "\uD83D\uDD12" : "\u270E"; color: AppTheme.light.editText }
                DragHandler {
                    target: null
                    enabled: !lineCard.line.quantityLocked
                    xAxis.enabled: false
                    onActiveChanged: if (!active) lineCard.quantityFlicked(centroid.velocity.y)
                }
            }
            Rectangle {
                objectName: "plusCell"
                implicitWidth: 40
                implicitHeight: 26
                radius: 8
                color: lineCard.line.plusLocked ? AppTheme.light.quietFill : AppTheme.light.addFill
                Label { anchors.centerIn: parent; text: lineCard.line.plusLocked ? "\uD83D\uDD12" : "+"; font.bold: true; color: AppTheme.light.addText }
                TapHandler { enabled: !lineCard.line.plusLocked; onTapped: lineCard.plusTapped() }
            }
        }
    }
}
